// The fx_2_0 writer: a pool of typedefs, strings and values, then the structured part.
#include "tests/support/fx2_writer.h"

#include <cstring>

namespace {

constexpr DWORD kComment = 0xFFFE;

class Pool {
 public:
  // Offset 0 means "no string", so the pool starts with a word nothing refers to.
  Pool() : words_{0} {}
  // Offset of what is appended next, counted from the pool's start (byte 8 of the file).
  DWORD Here() const { return static_cast<DWORD>(words_.size() * 4); }
  DWORD Word(DWORD v) {
    const DWORD at = Here();
    words_.push_back(v);
    return at;
  }
  DWORD Words(const std::vector<DWORD>& v) {
    const DWORD at = Here();
    words_.insert(words_.end(), v.begin(), v.end());
    return at;
  }
  // {length including NUL, bytes padded to 4}; 0 for no string.
  DWORD String(const std::string& s) {
    if (s.empty()) return 0;
    const DWORD at = Word(static_cast<DWORD>(s.size() + 1));
    std::vector<DWORD> text((s.size() + 4) / 4, 0);
    std::memcpy(text.data(), s.data(), s.size());
    Words(text);
    return at;
  }
  DWORD Type(const Fx2Type& t) {
    // Strings first, so the typedef's words stay together.
    std::vector<DWORD> names;
    CollectNames(t, &names);
    size_t next = 0;
    const DWORD at = Here();
    TypeWords(t, names, &next);
    return at;
  }
  DWORD SamplerValue(const std::vector<std::vector<Fx2State>>& elements) {
    // Each state's typedef and value first, then the state lists.
    std::vector<std::vector<DWORD>> lists;
    for (const auto& states : elements) {
      std::vector<DWORD> list{static_cast<DWORD>(states.size())};
      for (const Fx2State& s : states) {
        const DWORD type = Type(s.type), value = Words(s.value);
        list.insert(list.end(), {s.op, s.index, type, value});
      }
      lists.push_back(std::move(list));
    }
    const DWORD at = Here();
    for (const auto& list : lists) Words(list);
    return at;
  }
  const std::vector<DWORD>& words() const { return words_; }

 private:
  void CollectNames(const Fx2Type& t, std::vector<DWORD>* names) {
    names->push_back(String(t.name));
    names->push_back(String(t.semantic));
    for (const Fx2Type& m : t.members) CollectNames(m, names);
  }
  void TypeWords(const Fx2Type& t, const std::vector<DWORD>& names, size_t* next) {
    const DWORD name = names[(*next)++], semantic = names[(*next)++];
    words_.insert(words_.end(), {t.type, t.cls, name, semantic, t.elements});
    if (t.cls == kFx2Vector) {
      words_.insert(words_.end(), {t.columns, t.rows});  // a vector stores its columns first
    } else if (t.cls <= kFx2MatrixColumns) {
      words_.insert(words_.end(), {t.rows, t.columns});
    } else if (t.cls == kFx2Struct) {
      words_.push_back(static_cast<DWORD>(t.members.size()));
      for (const Fx2Type& m : t.members) TypeWords(m, names, next);
    }
  }

  std::vector<DWORD> words_;
};

void Put(std::vector<std::uint8_t>* out, DWORD v) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
  out->insert(out->end(), b, b + 4);
}

void PutPadded(std::vector<std::uint8_t>* out, const std::vector<BYTE>& data) {
  out->insert(out->end(), data.begin(), data.end());
  out->resize(out->size() + (4 - data.size() % 4) % 4, 0);
}

std::vector<DWORD> Comment(DWORD fourcc, const std::vector<DWORD>& payload) {
  std::vector<DWORD> out{kComment | (static_cast<DWORD>(payload.size() + 1) << 16), fourcc};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// A constant table: header, entries, their types, then the names.
std::vector<DWORD> ConstantTable(const std::vector<Fx2Constant>& constants) {
  const size_t n = constants.size();
  const DWORD infos = 28, types = infos + static_cast<DWORD>(20 * n), strings = types + static_cast<DWORD>(16 * n);
  std::vector<std::uint8_t> bytes(strings, 0);
  auto put32 = [&bytes](size_t at, DWORD v) { std::memcpy(&bytes[at], &v, 4); };
  auto put16 = [&bytes](size_t at, WORD v) { std::memcpy(&bytes[at], &v, 2); };
  put32(0, 28);
  put32(12, static_cast<DWORD>(n));
  put32(16, infos);
  for (size_t i = 0; i < n; ++i) {
    const Fx2Constant& c = constants[i];
    const size_t e = infos + 20 * i, t = types + 16 * i;
    put32(e, static_cast<DWORD>(bytes.size()));
    bytes.insert(bytes.end(), c.name.begin(), c.name.end());
    bytes.push_back(0);
    put16(e + 4, c.registerSet);
    put16(e + 6, c.registerIndex);
    put16(e + 8, c.registerCount);
    put32(e + 12, static_cast<DWORD>(t));
    put16(t, c.cls);
    put16(t + 2, kFx2FloatType);
    put16(t + 4, c.rows);
    put16(t + 6, c.columns);
  }
  bytes.resize((bytes.size() + 3) & ~size_t(3), 0);
  std::vector<DWORD> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}

void PutOperand(std::vector<DWORD>* out, const Fx2Operand& o) {
  out->push_back(o.relative ? 1 : 0);
  if (o.relative) out->insert(out->end(), {o.indexTable, o.indexOffset});
  out->insert(out->end(), {o.table, o.offset});
}

}  // namespace

Fx2Type Fx2Float(std::string name, DWORD elements) {
  Fx2Type t;
  t.name = std::move(name);
  t.elements = elements;
  return t;
}

Fx2Type Fx2Scalar(std::string name, DWORD type) {
  Fx2Type t = Fx2Float(std::move(name));
  t.type = type;
  return t;
}

Fx2Type Fx2Vector(std::string name, DWORD columns, DWORD type) {
  Fx2Type t = Fx2Scalar(std::move(name), type);
  t.cls = kFx2Vector;
  t.columns = columns;
  return t;
}

Fx2Type Fx2Matrix(std::string name, DWORD rows, DWORD columns, DWORD cls) {
  Fx2Type t = Fx2Float(std::move(name));
  t.cls = cls;
  t.rows = rows;
  t.columns = columns;
  return t;
}

Fx2Type Fx2ObjectType(std::string name, DWORD type, DWORD elements) {
  Fx2Type t = Fx2Scalar(std::move(name), type);
  t.cls = kFx2Object;
  t.elements = elements;
  return t;
}

std::vector<DWORD> Fx2Floats(std::initializer_list<float> values) {
  std::vector<DWORD> out;
  for (float f : values) {
    DWORD v;
    std::memcpy(&v, &f, 4);
    out.push_back(v);
  }
  return out;
}

std::vector<BYTE> Fx2Name(const std::string& name) {
  std::vector<BYTE> out(name.begin(), name.end());
  out.push_back(0);
  return out;
}

Fx2State Fx2IntState(DWORD op, DWORD value, DWORD index) { return {op, index, Fx2Scalar("", kFx2Int), {value}}; }

Fx2State Fx2FloatState(DWORD op, float value, DWORD index) { return {op, index, Fx2Float(""), Fx2Floats({value})}; }

Fx2State Fx2ObjectState(DWORD op, DWORD type, DWORD object, DWORD index) {
  return {op, index, Fx2ObjectType("", type), {object}};
}

std::vector<std::uint8_t> Fx2Effect::Write() const {
  Pool pool;
  std::vector<DWORD> body{static_cast<DWORD>(parameters.size()), static_cast<DWORD>(techniques.size()), shaderCount,
                          objectCount};
  auto annotations = [&pool, &body](const std::vector<Fx2Value>& list) {
    for (const Fx2Value& a : list) {
      const DWORD type = pool.Type(a.type);
      body.insert(body.end(), {type, pool.Words(a.value)});
    }
  };
  for (const Fx2Parameter& p : parameters) {
    const DWORD type = pool.Type(p.type);
    const DWORD value = p.type.cls == kFx2Object && p.type.type >= 10 && p.type.type <= 14 ? pool.SamplerValue(p.sampler)
                                                                                            : pool.Words(p.value);
    body.insert(body.end(), {type, value, p.flags, static_cast<DWORD>(p.annotations.size())});
    annotations(p.annotations);
  }
  for (const Fx2Technique& t : techniques) {
    body.insert(body.end(), {pool.String(t.name), static_cast<DWORD>(t.annotations.size()), static_cast<DWORD>(t.passes.size())});
    annotations(t.annotations);
    for (const Fx2Pass& pass : t.passes) {
      body.insert(body.end(), {pool.String(pass.name), static_cast<DWORD>(pass.annotations.size()),
                               static_cast<DWORD>(pass.states.size())});
      annotations(pass.annotations);
      for (const Fx2State& s : pass.states) {
        const DWORD type = pool.Type(s.type);
        body.insert(body.end(), {s.op, s.index, type, pool.Words(s.value)});
      }
    }
  }
  std::vector<std::uint8_t> out;
  Put(&out, 0xFEFF0901);
  Put(&out, pool.Here());
  for (DWORD w : pool.words()) Put(&out, w);
  for (DWORD w : body) Put(&out, w);
  Put(&out, static_cast<DWORD>(smallObjects.size()));
  Put(&out, static_cast<DWORD>(largeObjects.size()));
  for (const Fx2SmallObject& o : smallObjects) {
    Put(&out, o.id);
    Put(&out, static_cast<DWORD>(o.data.size()));
    PutPadded(&out, o.data);
  }
  for (const Fx2LargeObject& o : largeObjects) {
    for (DWORD w : {o.technique, o.index, o.element, o.state, o.usage, static_cast<DWORD>(o.data.size())}) Put(&out, w);
    PutPadded(&out, o.data);
  }
  return out;
}

std::vector<DWORD> Fx2Preshader(const std::vector<Fx2Constant>& inputs, const std::vector<double>& literals,
                                const std::vector<Fx2Instruction>& code) {
  std::vector<DWORD> out{0x46580200};
  const std::vector<DWORD> table = Comment(0x42415443, ConstantTable(inputs));
  out.insert(out.end(), table.begin(), table.end());
  std::vector<DWORD> clit{static_cast<DWORD>(literals.size())};
  for (double d : literals) {
    DWORD w[2];
    std::memcpy(w, &d, 8);
    clit.insert(clit.end(), {w[0], w[1]});
  }
  const std::vector<DWORD> lit = Comment(0x54494C43, clit);
  out.insert(out.end(), lit.begin(), lit.end());
  std::vector<DWORD> fxlc{static_cast<DWORD>(code.size())};
  for (const Fx2Instruction& i : code) {
    fxlc.push_back((i.opcode << 20) | i.components | (i.scalarFirst ? 0x80000000u : 0));
    fxlc.push_back(static_cast<DWORD>(i.inputs.size()));
    for (const Fx2Operand& in : i.inputs) PutOperand(&fxlc, in);
    PutOperand(&fxlc, i.output);
  }
  const std::vector<DWORD> fx = Comment(0x434C5846, fxlc);
  out.insert(out.end(), fx.begin(), fx.end());
  out.push_back(0x0000FFFF);
  return out;
}

std::vector<DWORD> Fx2Shader(DWORD version, const std::vector<Fx2Constant>& constants, const std::vector<DWORD>& preshader,
                             const std::vector<DWORD>& body) {
  std::vector<DWORD> out{version};
  const std::vector<DWORD> table = Comment(0x42415443, ConstantTable(constants));
  out.insert(out.end(), table.begin(), table.end());
  if (!preshader.empty()) {
    const std::vector<DWORD> pres = Comment(0x53455250, preshader);
    out.insert(out.end(), pres.begin(), pres.end());
  }
  out.insert(out.end(), body.begin(), body.end());
  out.push_back(0x0000FFFF);
  return out;
}

std::vector<BYTE> Fx2Bytes(const std::vector<DWORD>& words) {
  std::vector<BYTE> out(words.size() * 4);
  std::memcpy(out.data(), words.data(), out.size());
  return out;
}

std::vector<BYTE> Fx2Selector(const std::string& array, const std::vector<DWORD>& expression) {
  std::vector<BYTE> out(4);
  const DWORD length = static_cast<DWORD>(array.size() + 1);
  std::memcpy(out.data(), &length, 4);
  PutPadded(&out, Fx2Name(array));
  const std::vector<BYTE> code = Fx2Bytes(expression);
  out.insert(out.end(), code.begin(), code.end());
  return out;
}
