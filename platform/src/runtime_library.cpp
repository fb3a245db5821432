/*
 * Loads a shared library at run time and looks up its functions, keeping the text of the first
 * failure.
 */
#include "platform/runtime_library.h"

#include <dlfcn.h>

namespace pf {

RuntimeLibrary::RuntimeLibrary(const char* soname) : soname_(soname) {
  handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = why && *why ? why : soname_ + ": cannot be loaded";
  }
}

void* RuntimeLibrary::Symbol(const char* name) {
  void* fn = handle_ ? dlsym(handle_, name) : nullptr;
  if (!fn && error_.empty()) error_ = soname_ + ": " + name + " not found";
  return fn;
}

// Clearing the handle makes a second call do nothing and later lookups return null.
void RuntimeLibrary::Close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace pf
