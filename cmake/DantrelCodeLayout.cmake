# Where the program's code lies in its file decides how much of it an idle
# program keeps resident: the kernel maps code in windows of 64 KB around
# every page that runs, so a launch that runs a thousand functions spread
# through the file keeps most of the file mapped.
#
# Every function is compiled into a section of its own, and the program's
# link places the functions its launch runs side by side at the front of the
# code: the list is Sources/Velmora/App/StartupSymbols.txt, made by
# scripts/order-startup-code.sh. Static initialisers and the compiler's cold
# paths keep sections of their own as well (GNU ld groups them itself, mold
# only when asked).
add_compile_options(-ffunction-sections)

include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,keep-text-section-prefix" DANTREL_LINKER_KEEPS_TEXT_PREFIXES)

# mold (before 2.0) cannot order symbols: the program is linked by lld.
check_linker_flag(CXX "-fuse-ld=lld;-Wl,--symbol-ordering-file=/dev/null" DANTREL_LLD_ORDERS_SYMBOLS)

function(dantrel_place_startup_code target symbol_list)
  if(DANTREL_LINKER_KEEPS_TEXT_PREFIXES)
    target_link_options(${target} PRIVATE "-Wl,-z,keep-text-section-prefix")
  endif()
  if(DANTREL_LLD_ORDERS_SYMBOLS)
    # A name the list holds that the code no longer has is passed over.
    target_link_options(${target} PRIVATE -fuse-ld=lld "-Wl,--symbol-ordering-file=${symbol_list}"
                        -Wl,--no-warn-symbol-ordering)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${symbol_list}")
  else()
    message(STATUS "lld not found: ${target}'s launch code stays where the linker puts it")
  endif()
endfunction()
