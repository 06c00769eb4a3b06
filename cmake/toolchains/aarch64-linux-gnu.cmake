# Cross-build for 64-bit ARM Linux with Debian's cross compiler (crossbuild-essential-arm64)
# against the multiarch :arm64 libraries (scripts/check-arm64 installs both). The built
# programs run under qemu-user; CTest and gtest discovery start them through it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(_triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${_triple}-gcc)
set(CMAKE_CXX_COMPILER ${_triple}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${_triple})

# Multiarch keeps the arm64 libraries beside the native ones under /usr: the library
# architecture makes find_library and find_package look in /usr/lib/aarch64-linux-gnu, and
# pkg-config reads only the arm64 .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${_triple}/pkgconfig:/usr/share/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

# No -L: pointing qemu at the cross package's folder (/usr/aarch64-linux-gnu) while the
# programs link the multiarch libc hangs in pthread_create; without it the programs use
# /lib/ld-linux-aarch64.so.1 and the multiarch libraries, as on an arm64 machine.
find_program(ROTLINE_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(ROTLINE_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ROTLINE_QEMU_AARCH64})
endif()
