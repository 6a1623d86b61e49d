# Cross build for the device: 32-bit ARM, hard-float ABI (armhf), the
# Debian armhf baseline of ARMv7-A with VFPv3-D16 (no NEON). Programs run
# on this machine under user-mode emulation with the target's runtime.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(RFCORE_ARM_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${RFCORE_ARM_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${RFCORE_ARM_TRIPLE}-g++)

# The target's C and C++ runtime that the cross compiler brings.
set(RFCORE_ARM_SYSROOT /usr/${RFCORE_ARM_TRIPLE} CACHE PATH "Runtime of the ARM target")

# -Wno-psabi: silences the notes on a GCC 7.1 change of argument passing;
# everything here is built by the one compiler.
set(RFCORE_ARM_FLAGS "-march=armv7-a+fp -mfpu=vfpv3-d16 -mfloat-abi=hard -ffp-contract=off -Wno-psabi")
set(CMAKE_C_FLAGS_INIT "${RFCORE_ARM_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${RFCORE_ARM_FLAGS}")

set(CMAKE_FIND_ROOT_PATH ${RFCORE_ARM_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every test program (and GoogleTest's discovery) runs under qemu, on an
# emulated ARMv7-A core with a VFPv3 unit.
find_program(RFCORE_QEMU_ARM qemu-arm REQUIRED)
set(RFCORE_QEMU_CPU cortex-a9 CACHE STRING "CPU model that qemu-arm emulates")
set(CMAKE_CROSSCOMPILING_EMULATOR ${RFCORE_QEMU_ARM} -cpu ${RFCORE_QEMU_CPU} -L ${RFCORE_ARM_SYSROOT})
