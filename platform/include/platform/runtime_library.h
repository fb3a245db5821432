#pragma once
// A shared library opened when it is first needed rather than at program
// start, with its functions looked up by name.
#include <string>

#include "platform/export.h"

namespace pf {

class PF_API RuntimeLibrary {
 public:
  // Opens `soname`; on failure Error() says why.
  explicit RuntimeLibrary(const char* soname);
  // The library stays open unless Close() is called: its functions and
  // threads may be in use until the process ends.
  ~RuntimeLibrary() = default;
  RuntimeLibrary(const RuntimeLibrary&) = delete;
  RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }
  // Looks `name` up into `fn`, of the function's own type; false (and
  // Error() naming the library and the function) when it is missing.
  template <typename F>
  bool Resolve(const char* name, F& fn) {
    fn = reinterpret_cast<F>(Symbol(name));
    return fn != nullptr;
  }
  void Close();
  const std::string& Error() const { return error_; }

 private:
  void* Symbol(const char* name);
  std::string soname_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace pf
