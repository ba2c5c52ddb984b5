// Internal to the runtime: libraries opened on first use (see lazy_libraries.cpp).
#pragma once

namespace he {

enum class LazyLibraries { Sound };

// Opens the library now (a thread that will need it soon calls this ahead, off the main path).
void openLibrariesAhead(LazyLibraries which);

}  // namespace he
