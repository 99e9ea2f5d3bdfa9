# Warning flags shared by every target of the tree.
add_library(quenor_warnings INTERFACE)
target_compile_options(quenor_warnings INTERFACE
    -Wall -Wextra -Wold-style-cast -Wnon-virtual-dtor
    $<$<BOOL:${QUENOR_WERROR}>:-Werror>)
if(ENABLE_ASAN)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
