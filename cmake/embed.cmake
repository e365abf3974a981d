# SPDX-License-Identifier: MIT
# quillbox_embed_text(<target> <symbol> <file>): makes <file> available as
# `extern const std::string_view <symbol>` through the generated header "embedded/<symbol>.hpp".
# The text is written as a raw byte array, so any .js content survives unchanged.
function(quillbox_embed_text target symbol file)
  set(out_dir ${PROJECT_BINARY_DIR}/generated/embedded)
  set(hpp ${out_dir}/${symbol}.hpp)
  set(cpp ${out_dir}/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${hpp} ${cpp}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DSYMBOL=${symbol} -DOUT_HPP=${hpp} -DOUT_CPP=${cpp}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${file} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${cpp} ${hpp})
endfunction()
