#include "platform/base/command_line.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/utf16.h"

namespace {

std::u16string& ProcessCommandLine() {
  static std::u16string line;
  return line;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Quotes an argument so that SplitCommandLine gives it back unchanged.
std::u16string Quote(const std::u16string& arg, bool first) {
  if (first) return u"\"" + arg + u"\"";  // the first argument knows no escapes
  if (!arg.empty() && arg.find_first_of(u" \t\"") == std::u16string::npos) return arg;
  std::u16string out = u"\"";
  std::size_t backslashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, u'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, u'\\');
  out.push_back(u'"');
  return out;
}

}  // namespace

void SetProcessCommandLine(int argc, const char* const* argv) {
  std::u16string line;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) line.push_back(u' ');
    line += Quote(utf16::FromUtf8(argv[i] == nullptr ? "" : argv[i]), i == 0);
  }
  ProcessCommandLine() = std::move(line);
}

LPCWSTR GetCommandLineW() { return ProcessCommandLine().c_str(); }

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  std::size_t i = 0;
  // The program name: up to the closing quote when quoted, else up to white space.
  std::u16string first;
  if (i < line.size() && line[i] == u'"') {
    ++i;
    while (i < line.size() && line[i] != u'"') first.push_back(line[i++]);
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && !IsBlank(line[i])) first.push_back(line[i++]);
  }
  args.push_back(std::move(first));
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::u16string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      if (line[i] == u'\\') {
        std::size_t n = 0;
        while (i < line.size() && line[i] == u'\\') ++n, ++i;
        if (i < line.size() && line[i] == u'"') {
          // 2n backslashes and a quote: n backslashes, and the quote toggles quoting;
          // 2n+1 backslashes and a quote: n backslashes and a literal quote.
          arg.append(n / 2, u'\\');
          if (n % 2 == 1) {
            arg.push_back(u'"');
            ++i;
          }
        } else {
          arg.append(n, u'\\');
        }
        continue;
      }
      if (line[i] == u'"') {
        ++i;
        if (quoted && i < line.size() && line[i] == u'"') {
          // "" inside quotes is a literal quote; the quoted part goes on.
          arg.push_back(u'"');
          ++i;
          continue;
        }
        quoted = !quoted;
        continue;
      }
      arg.push_back(line[i++]);
    }
    args.push_back(std::move(arg));
  }
  return args;
}

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count) {
  if (count == nullptr) return nullptr;
  const std::vector<std::u16string> args =
      SplitCommandLine(commandLine == nullptr ? std::u16string_view{} : std::u16string_view(commandLine));
  // One block: the pointer table, then every string with its NUL.
  std::size_t units = 0;
  for (const auto& a : args) units += a.size() + 1;
  const std::size_t table = (args.size() + 1) * sizeof(LPWSTR);
  auto* block = static_cast<char*>(std::malloc(table + units * sizeof(char16_t)));
  if (block == nullptr) return nullptr;
  auto** argv = reinterpret_cast<LPWSTR*>(block);
  auto* text = reinterpret_cast<char16_t*>(block + table);
  for (std::size_t k = 0; k < args.size(); ++k) {
    argv[k] = text;
    std::memcpy(text, args[k].c_str(), (args[k].size() + 1) * sizeof(char16_t));
    text += args[k].size() + 1;
  }
  argv[args.size()] = nullptr;
  *count = static_cast<int>(args.size());
  return argv;
}

void* LocalFree(void* block) {
  std::free(block);
  return nullptr;
}
