# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (POSIX thread model, so that
# std::thread and std::mutex work) and runs the programs it builds under Wine, which
# lets CTest run the display-free tests here. The third-party libraries come from the
# prefix that scripts/windows-deps builds.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VESK_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VESK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VESK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VESK_MINGW}-windres)

if(NOT VESK_WINDOWS_DEPS)
  if(DEFINED ENV{VESK_WINDOWS_DEPS})
    set(VESK_WINDOWS_DEPS "$ENV{VESK_WINDOWS_DEPS}")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(VESK_WINDOWS_DEPS "$ENV{XDG_CACHE_HOME}/vesk-windows-deps/current/prefix")
  else()
    set(VESK_WINDOWS_DEPS "$ENV{HOME}/.cache/vesk-windows-deps/current/prefix")
  endif()
endif()
set(VESK_WINDOWS_DEPS "${VESK_WINDOWS_DEPS}" CACHE PATH "Prefix of the Windows builds of the third-party libraries")
# try_compile projects see the toolchain file but not the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VESK_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${VESK_MINGW} ${VESK_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers from the Windows prefix alone, never with the system's Linux libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${VESK_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# One self-contained executable each: no libstdc++, libgcc or winpthread DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(VESK_WINE NAMES wine wine64)
if(VESK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
endif()
