# 32-bit x86: an i686 baseline, whose floating point is the x87 unit (no
# SSE2 is assumed). Clang's i686 target assumes SSE2 unless told otherwise;
# GCC's does not.
set(CMAKE_C_FLAGS_INIT -march=i686)
set(CMAKE_CXX_FLAGS_INIT -march=i686)
# A 64-bit x86 kernel usually runs 32-bit programs: then the tests run
# natively, through the cross libc's own loader; elsewhere under qemu.
set(loader ${TOVRIC_SYSROOT}/lib/ld-linux.so.2)
execute_process(COMMAND ${loader} --help RESULT_VARIABLE loader_status
                OUTPUT_QUIET ERROR_QUIET)
if(loader_status EQUAL 0)
  set(TOVRIC_NATIVE_RUNNER ${loader} --library-path ${TOVRIC_SYSROOT}/lib)
endif()
