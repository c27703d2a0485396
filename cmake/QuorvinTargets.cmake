# Settings shared by every target of our own code.

# Warnings are errors in our own code; generated and third-party code is exempt.
function(quorvin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Message context (file and line) in release builds, debug output compiled out,
# and source paths relative to the project in log lines.
function(quorvin_defaults target)
  quorvin_warnings(${target})
  target_compile_definitions(${target} PRIVATE QT_MESSAGELOGCONTEXT QT_NO_DEBUG_OUTPUT)
  target_compile_options(${target} PRIVATE -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
endfunction()
