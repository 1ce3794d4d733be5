# The hardening that Debian's dpkg-buildflags gives a package, for every
# target of the project: position-independent executables, the strong stack
# protector, fortified libc calls where the compiler optimises, and
# read-only relocations bound at start; and, where the compiler offers
# them, the stack clash and control flow protection that newer Debian
# releases add. (Control flow protection takes effect only when every
# object linked in has it, the C library's start files too; Debian 12's
# have not, so there the program carries the instructions but not the mark.)
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
check_cxx_compiler_flag(-fstack-clash-protection QUIMBREL_HAS_STACK_CLASH_PROTECTION)
if(QUIMBREL_HAS_STACK_CLASH_PROTECTION)
  add_compile_options(-fstack-clash-protection)
endif()
check_cxx_compiler_flag(-fcf-protection QUIMBREL_HAS_CF_PROTECTION)
if(QUIMBREL_HAS_CF_PROTECTION)
  add_compile_options(-fcf-protection)
endif()

# Fortification needs the optimiser. Flags that already choose a level
# (dpkg-buildflags' CPPFLAGS, say), and compilers that fortify by default,
# keep theirs: defining it twice is a warning.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -O2)
check_cxx_source_compiles([[
#ifdef _FORTIFY_SOURCE
#error already fortified
#endif
int main() {}
]] QUIMBREL_FORTIFY_IS_OURS)
unset(CMAKE_REQUIRED_FLAGS)
if(QUIMBREL_FORTIFY_IS_OURS)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()

add_link_options(LINKER:-z,relro LINKER:-z,now)
