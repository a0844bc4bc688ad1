// The sysop's lines on standard error and the paths they name.

#include "driver/diagnostics.h"

#include <string>

#include "core/dos_error.h"
#include "core/error_text.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dosfs/dosfs.h"

namespace zephanor::driver {

std::string Diagnostics::OnDisk(std::string dosPath) const {
  // A directory setting ends in a backslash, so "C:\NETMAIL\" is looked up as "C:\NETMAIL"; the
  // size test keeps a lone "\" whole.
  if (dosPath.size() > 1 && dosPath.back() == '\\') dosPath.pop_back();
  try {
    return directories_.DisplayPath(dosPath);
  } catch (const core::DosError& e) {
    // Only a missing directory that the error names is respelled; any other failure gives back the
    // DOS path, less its trailing backslash.
    return e.code() == core::dos::kPathNotFound && !e.Detail().empty() ? AsWritten(e.Detail())
                                                                       : dosPath;
  }
}

std::string Diagnostics::AsWritten(std::string path) const {
  const std::size_t cut = path.find_last_of("/\\");
  const std::size_t from = cut == std::string::npos ? 0 : cut + 1;
  const std::string last = core::UpperCase(path.substr(from));
  if (last.empty()) return path;
  // The first match wins, so a spelling in sysopText_ goes before one in cfgText_.
  for (const std::string* text : {&sysopText_, &cfgText_}) {
    std::size_t start = 0;
    while (start < text->size()) {
      std::size_t end = text->find_first_of(" \t\r\n/\\=*\"", start);
      if (end == std::string::npos) end = text->size();
      // Whole names are compared without regard to case: for "OUT", the word "out" matches and
      // "OUTBOUND" does not. Only the last part of the path is replaced, so the directories before
      // it stay as given.
      if (end - start == last.size() && core::UpperCase(text->substr(start, end - start)) == last) {
        return path.replace(from, std::string::npos, text->substr(start, end - start));
      }
      start = end + 1;
    }
  }
  return path;
}

std::string Diagnostics::FailureText(const ErrorModel& errors) const {
  std::string text = errors.FailedDetail();
  // A name that is not there is named as the sysop wrote it.
  const int code = errors.FailedCode();
  if (code == core::dos::kFileNotFound || code == core::dos::kPathNotFound) {
    text = AsWritten(text);
  }
  if (!errors.FailedCause().empty()) {
    text += (text.empty() ? "" : ": ") + errors.FailedCause();
  }
  // With neither detail nor cause, the error number and routine still give the sysop a line.
  if (text.empty()) {
    const ErrorState& e = errors.State();
    text = core::ErrorLine(e.ErrNum) + " in routine #" + core::Bare(e.ErrRoutine);
  }
  return text;
}

}  // namespace zephanor::driver
