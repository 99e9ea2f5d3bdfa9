# Debian's hardening flags (dpkg-buildflags with hardening=+all) for every target of the tree, in every build type:
# stack protector and stack clash protection, CET branch protection, format checks, fortified libc calls where the
# optimiser can see the buffer sizes, position independent executables, read-only relocations bound at start and
# no library linked that nothing uses. The sanitizer builds stay without them: AddressSanitizer brings its own
# checks, and it and _FORTIFY_SOURCE intercept the same libc functions.
include(CheckPIESupported)

option(QUENOR_HARDENING "Build with Debian's hardening flags (off in sanitizer builds)" ON)

if(QUENOR_HARDENING AND NOT ENABLE_ASAN)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    check_pie_supported(LANGUAGES CXX)
    add_compile_options(
        -fstack-protector-strong -fstack-clash-protection -fcf-protection
        -Wformat -Werror=format-security -Wdate-time)
    # Fortification needs the optimiser; an unoptimised build would only warn about it (an error with -Werror).
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    add_link_options(LINKER:-z,relro LINKER:-z,now LINKER:--as-needed)
    set(QUENOR_HARDENED ON)
else()
    set(QUENOR_HARDENED OFF)
endif()

# quenor_export_plugin_entry(<target>)
# Puts the engine's plugin entry point firebird_plugin, and nothing else, into the executable's dynamic symbol
# table, where the engine looks it up. Exporting everything (-rdynamic) would hand every internal symbol to
# whatever the process loads.
function(quenor_export_plugin_entry target)
    set(list_file ${PROJECT_SOURCE_DIR}/cmake/firebird_plugin.dynlist)
    target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${list_file}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list_file})
endfunction()
