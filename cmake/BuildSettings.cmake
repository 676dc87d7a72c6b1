# Fixed addresses and identities of the product. They are build settings, not
# runtime configuration: nothing is read from a file or the command line.
set(QUENLITH_WEBSITE_URL "https://quenlith.app" CACHE STRING "Product website")
set(QUENLITH_SUPPORT_EMAIL "support@quenlith.app" CACHE STRING "Support e-mail address")
set(QUENLITH_OLLAMA_URL "http://127.0.0.1:11434" CACHE STRING "Ollama server on the loopback interface")
set(QUENLITH_OLLAMA_WEBSITE "https://ollama.com" CACHE STRING "Ollama project website")
set(QUENLITH_MODEL_BASE_URL "https://huggingface.co/ggerganov/whisper.cpp/resolve/main"
    CACHE STRING "Folder of the public model repository that serves the GGML files")

set(WHISPER_ROOT "" CACHE PATH "Install prefix of the static whisper.cpp build (scripts/setup.sh)")

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
