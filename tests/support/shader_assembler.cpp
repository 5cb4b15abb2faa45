#include "tests/support/shader_assembler.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace shader_test {
namespace {

struct OpInfo {
  int opcode;
  bool destination;  // the first operand is written
};

const std::map<std::string, OpInfo>& Ops() {
  static const std::map<std::string, OpInfo> ops = {
      {"nop", {0, false}},     {"mov", {1, true}},      {"add", {2, true}},      {"sub", {3, true}},
      {"mad", {4, true}},      {"mul", {5, true}},      {"rcp", {6, true}},      {"rsq", {7, true}},
      {"dp3", {8, true}},      {"dp4", {9, true}},      {"min", {10, true}},     {"max", {11, true}},
      {"slt", {12, true}},     {"sge", {13, true}},     {"exp", {14, true}},     {"log", {15, true}},
      {"lit", {16, true}},     {"dst", {17, true}},     {"lrp", {18, true}},     {"frc", {19, true}},
      {"m4x4", {20, true}},    {"m4x3", {21, true}},    {"m3x4", {22, true}},    {"m3x3", {23, true}},
      {"m3x2", {24, true}},    {"call", {25, false}},   {"callnz", {26, false}}, {"loop", {27, false}},
      {"ret", {28, false}},    {"endloop", {29, false}}, {"label", {30, false}}, {"pow", {32, true}},
      {"crs", {33, true}},     {"sgn", {34, true}},     {"abs", {35, true}},     {"nrm", {36, true}},
      {"sincos", {37, true}},  {"rep", {38, false}},    {"endrep", {39, false}}, {"if", {40, false}},
      {"else", {42, false}},   {"endif", {43, false}},  {"break", {44, false}},  {"mova", {46, true}},
      {"texkill", {65, true}}, {"tex", {66, true}},     {"texld", {66, true}},   {"texldp", {66, true}},
      {"texldb", {66, true}},  {"expp", {78, true}},    {"logp", {79, true}},    {"cnd", {80, true}},
      {"cmp", {88, true}},     {"bem", {89, true}},     {"dp2add", {90, true}},  {"dsx", {91, true}},     {"dsy", {92, true}},
      {"texldd", {93, true}},  {"setp", {94, true}},    {"texldl", {95, true}},  {"breakp", {96, false}},
  };
  return ops;
}

const std::map<std::string, int>& Comparisons() {
  static const std::map<std::string, int> c = {{"gt", 1}, {"eq", 2}, {"ge", 3}, {"lt", 4}, {"ne", 5}, {"le", 6}};
  return c;
}

const std::map<std::string, int>& Usages() {
  static const std::map<std::string, int> u = {
      {"position", 0}, {"blendweight", 1}, {"blendindices", 2}, {"normal", 3}, {"psize", 4},
      {"texcoord", 5}, {"tangent", 6},     {"binormal", 7},     {"tessfactor", 8}, {"positiont", 9},
      {"color", 10},   {"fog", 11},        {"depth", 12},       {"sample", 13}};
  return u;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

class Assembler {
 public:
  bool Line(const std::string& raw, std::vector<DWORD>* out) {
    std::string line = raw;
    for (const char* mark : {"//", ";"}) {
      const auto at = line.find(mark);
      if (at != std::string::npos) line.resize(at);
    }
    line = Trim(line);
    if (line.empty()) return true;
    if (!versionSeen_) return Version(line, out);
    DWORD predicate = 0;
    bool predicated = false;
    if (line[0] == '(') {
      const auto close = line.find(')');
      if (close == std::string::npos) return false;
      if (!Source(Trim(line.substr(1, close - 1)), &predicate, nullptr)) return false;
      predicated = true;
      line = Trim(line.substr(close + 1));
    }
    const auto space = line.find_first_of(" \t");
    std::string mnemonic = line.substr(0, space);
    std::vector<std::string> operands;
    if (space != std::string::npos) {
      std::stringstream rest(line.substr(space + 1));
      std::string item;
      while (std::getline(rest, item, ',')) operands.push_back(Trim(item));
    }
    if (mnemonic.compare(0, 3, "dcl") == 0) return Declaration(mnemonic, operands, out);
    if (mnemonic == "def" || mnemonic == "defi" || mnemonic == "defb") return Definition(mnemonic, operands, out);
    return Instruction(mnemonic, operands, predicated, predicate, out);
  }

  bool Finish(std::vector<DWORD>* out) {
    if (!versionSeen_) return false;
    out->push_back(0x0000FFFF);
    return true;
  }

 private:
  bool Version(const std::string& line, std::vector<DWORD>* out) {
    if (line.size() != 6 || line[2] != '_' || line[4] != '_') return false;
    const bool vertex = line.compare(0, 2, "vs") == 0;
    if (!vertex && line.compare(0, 2, "ps") != 0) return false;
    major_ = line[3] - '0';
    const int minor = line[5] == 'x' ? 1 : line[5] - '0';
    vertex_ = vertex;
    versionSeen_ = true;
    out->push_back((vertex ? 0xFFFE0000u : 0xFFFF0000u) | (static_cast<DWORD>(major_) << 8) | static_cast<DWORD>(minor));
    return true;
  }

  static DWORD RegisterBits(int type, int number) {
    return 0x80000000u | (static_cast<DWORD>(type & 7) << 28) | (static_cast<DWORD>(type & 0x18) << 8) |
           static_cast<DWORD>(number & 0x7FF);
  }

  // "r3", "oT1", "c[a0.x + 2]", "c2[aL]": the register token and, for an indexed register, its index token.
  bool Register(const std::string& text, DWORD* token, DWORD* relative, bool* indexed) {
    struct Name {
      const char* prefix;
      int type;
    };
    static const Name names[] = {{"oPos", 4}, {"oFog", 4}, {"oPts", 4}, {"oDepth", 9}, {"oD", 5}, {"oT", 6},
                                 {"oC", 8},   {"o", 6},    {"vPos", 17}, {"vFace", 17}, {"v", 1},  {"aL", 15},
                                 {"a", 3},    {"r", 0},    {"c", 2},    {"t", 3},     {"i", 7},  {"s", 10},
                                 {"b", 14},   {"l", 18},   {"p", 19}};
    std::string base = text, index;
    const auto bracket = text.find('[');
    if (bracket != std::string::npos) {
      const auto close = text.find(']', bracket);
      if (close == std::string::npos) return false;
      base = text.substr(0, bracket);
      index = text.substr(bracket + 1, close - bracket - 1);
    }
    for (const Name& n : names) {
      const std::size_t len = std::strlen(n.prefix);
      if (base.compare(0, len, n.prefix) != 0) continue;
      const std::string digits = base.substr(len);
      if (!digits.empty() && !std::isdigit(static_cast<unsigned char>(digits[0]))) continue;
      int number = digits.empty() ? 0 : std::atoi(digits.c_str());
      if (std::strcmp(n.prefix, "oPos") == 0) number = 0;
      if (std::strcmp(n.prefix, "oFog") == 0) number = 1;
      if (std::strcmp(n.prefix, "oPts") == 0) number = 2;
      if (std::strcmp(n.prefix, "vFace") == 0) number = 1;
      *indexed = !index.empty();
      if (*indexed) {
        // "a0.x + 2", "aL", "aL + 1": the index register, then an offset added to the register number.
        std::string reg = Trim(index.substr(0, index.find('+')));
        if (index.find('+') != std::string::npos) number += std::atoi(index.substr(index.find('+') + 1).c_str());
        int component = 0;
        const auto dot = reg.find('.');
        if (dot != std::string::npos) {
          component = static_cast<int>(std::string("xyzw").find(reg[dot + 1]));
          reg = reg.substr(0, dot);
        }
        const int type = reg == "aL" ? 15 : 3;
        *relative = RegisterBits(type, 0) | (static_cast<DWORD>(component * 0x55) << 16);
      }
      *token = RegisterBits(n.type, number) | (*indexed ? 0x2000u : 0u);
      return true;
    }
    return false;
  }

  static DWORD Components(const std::string& text, bool mask) {
    static const std::string xyzw = "xyzw", rgba = "rgba";
    DWORD bits = 0, swizzle = 0;
    int last = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      int c = last;
      if (i < text.size()) {
        auto at = xyzw.find(text[i]);
        if (at == std::string::npos) at = rgba.find(text[i]);
        c = static_cast<int>(at);
      }
      last = c;
      if (i < text.size()) bits |= 1u << c;
      swizzle |= static_cast<DWORD>(c) << (2 * i);
    }
    return mask ? bits : swizzle;
  }

  bool Destination(std::string text, DWORD modifiers, DWORD* token, std::vector<DWORD>* params) {
    DWORD mask = 0xF;
    const auto dot = text.find('.');
    if (dot != std::string::npos) {
      mask = Components(text.substr(dot + 1), true);
      text = text.substr(0, dot);
    }
    DWORD relative = 0;
    bool indexed = false;
    if (!Register(text, token, &relative, &indexed)) return false;
    *token |= (mask << 16) | modifiers;
    params->push_back(*token);
    if (indexed && major_ >= 2) params->push_back(relative);
    return true;
  }

  bool Source(std::string text, DWORD* token, std::vector<DWORD>* params) {
    int modifier = 0;
    bool neg = false;
    if (text.compare(0, 2, "1-") == 0) {
      modifier = 6;
      text = Trim(text.substr(2));
    } else if (!text.empty() && text[0] == '-') {
      neg = true;
      text = Trim(text.substr(1));
    } else if (!text.empty() && text[0] == '!') {
      modifier = 13;
      text = Trim(text.substr(1));
    }
    std::string swizzle;
    const auto close = text.find(']');
    const auto dot = text.find('.', close == std::string::npos ? 0 : close);
    if (dot != std::string::npos) {
      swizzle = text.substr(dot + 1);
      text = text.substr(0, dot);
    }
    static const std::pair<const char*, int> suffixes[] = {{"_bias", 2}, {"_bx2", 4}, {"_x2", 7}, {"_dz", 9},
                                                           {"_dw", 10},  {"_abs", 11}};
    for (const auto& [suffix, value] : suffixes) {
      const std::size_t len = std::strlen(suffix);
      if (text.size() > len && text.compare(text.size() - len, len, suffix) == 0) {
        modifier = value;
        text.resize(text.size() - len);
      }
    }
    if (neg) modifier = modifier == 0 ? 1 : modifier == 2 ? 3 : modifier == 4 ? 5 : modifier == 7 ? 8 : 12;
    DWORD relative = 0;
    bool indexed = false;
    if (!Register(text, token, &relative, &indexed)) return false;
    *token |= (swizzle.empty() ? 0xE4u : Components(swizzle, false)) << 16;
    *token |= static_cast<DWORD>(modifier) << 24;
    if (params) {
      params->push_back(*token);
      if (indexed && major_ >= 2) params->push_back(relative);
    }
    return true;
  }

  void Emit(DWORD instruction, const std::vector<DWORD>& params, std::vector<DWORD>* out) {
    if (major_ >= 2) instruction |= static_cast<DWORD>(params.size()) << 24;
    out->push_back(instruction);
    out->insert(out->end(), params.begin(), params.end());
  }

  bool Declaration(const std::string& mnemonic, const std::vector<std::string>& operands, std::vector<DWORD>* out) {
    if (operands.size() != 1) return false;
    DWORD decl = 0x80000000u;
    std::string usage = mnemonic.size() > 4 ? mnemonic.substr(4) : std::string();
    if (usage == "2d") decl |= 2u << 27;
    else if (usage == "cube") decl |= 3u << 27;
    else if (usage == "volume") decl |= 4u << 27;
    else if (!usage.empty()) {
      std::size_t digits = usage.find_first_of("0123456789");
      const int index = digits == std::string::npos ? 0 : std::atoi(usage.c_str() + digits);
      const auto found = Usages().find(usage.substr(0, digits));
      if (found == Usages().end()) return false;
      decl |= static_cast<DWORD>(found->second) | (static_cast<DWORD>(index) << 16);
    }
    std::vector<DWORD> params{decl};
    DWORD token;
    if (!Destination(operands[0], 0, &token, &params)) return false;
    Emit(31, params, out);
    return true;
  }

  bool Definition(const std::string& mnemonic, const std::vector<std::string>& operands, std::vector<DWORD>* out) {
    const bool boolean = mnemonic == "defb";
    if (operands.size() != (boolean ? 2u : 5u)) return false;
    std::vector<DWORD> params;
    DWORD token;
    if (!Destination(operands[0], 0, &token, &params)) return false;
    for (std::size_t i = 1; i < operands.size(); ++i) {
      DWORD bits;
      if (boolean) {
        bits = operands[i] == "true" ? 1u : 0u;
      } else if (mnemonic == "defi") {
        bits = static_cast<DWORD>(std::atoi(operands[i].c_str()));
      } else {
        const float f = std::strtof(operands[i].c_str(), nullptr);
        std::memcpy(&bits, &f, 4);
      }
      params.push_back(bits);
    }
    Emit(boolean ? 47 : mnemonic == "defi" ? 48 : 81, params, out);
    return true;
  }

  bool Instruction(std::string mnemonic, const std::vector<std::string>& operands, bool predicated, DWORD predicate,
                   std::vector<DWORD>* out) {
    DWORD controls = 0, destinationModifiers = 0;
    // Suffixes: saturation and precision on the destination, a comparison in the controls.
    for (;;) {
      const auto underscore = mnemonic.rfind('_');
      if (underscore == std::string::npos) break;
      const std::string suffix = mnemonic.substr(underscore + 1);
      if (suffix == "sat") destinationModifiers |= 1u << 20;
      else if (suffix == "pp") destinationModifiers |= 2u << 20;
      else if (suffix == "centroid") destinationModifiers |= 4u << 20;
      else if (Comparisons().count(suffix)) controls = static_cast<DWORD>(Comparisons().at(suffix));
      else return false;
      mnemonic.resize(underscore);
    }
    if (controls && mnemonic == "if") mnemonic = "ifc";
    if (controls && mnemonic == "break") mnemonic = "breakc";
    int opcode;
    bool destination;
    if (mnemonic == "ifc") opcode = 41, destination = false;
    else if (mnemonic == "breakc") opcode = 45, destination = false;
    else {
      const auto found = Ops().find(mnemonic);
      if (found == Ops().end()) return false;
      opcode = found->second.opcode;
      destination = found->second.destination;
    }
    if (mnemonic == "texldp") controls |= 1;
    if (mnemonic == "texldb") controls |= 2;
    std::vector<DWORD> params;
    for (std::size_t i = 0; i < operands.size(); ++i) {
      DWORD token;
      const bool ok = (i == 0 && destination) ? Destination(operands[i], destinationModifiers, &token, &params)
                                              : Source(operands[i], &token, &params);
      if (!ok) return false;
    }
    if (predicated) params.push_back(predicate);
    Emit(static_cast<DWORD>(opcode) | (controls << 16) | (predicated ? 0x10000000u : 0u), params, out);
    return true;
  }

  bool versionSeen_ = false, vertex_ = false;
  int major_ = 0;
};

}  // namespace

bool Assemble(const std::string& text, std::vector<DWORD>* tokens, std::string* error) {
  tokens->clear();
  Assembler assembler;
  std::stringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!assembler.Line(line, tokens)) {
      if (error) *error = "line " + std::to_string(number) + ": " + Trim(line);
      tokens->clear();
      return false;
    }
  }
  if (!assembler.Finish(tokens)) {
    if (error) *error = "no version line";
    tokens->clear();
    return false;
  }
  return true;
}

std::vector<DWORD> Assemble(const std::string& text) {
  std::vector<DWORD> tokens;
  Assemble(text, &tokens, nullptr);
  return tokens;
}

}  // namespace shader_test
