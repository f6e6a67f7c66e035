# Module switches shared by every JUCE target of the project: nothing here
# downloads, browses the web or decodes compressed audio formats.
set(QUORVALE_JUCE_DEFINES
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# Targets that link the plug-in library directly (tests, benchmarks) need its
# include paths and definitions, but must not compile JUCE's modules again.
function(quorvale_use_library target)
    target_link_libraries(${target} PRIVATE QuorvaleFX)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:QuorvaleFX,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:QuorvaleFX,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE
        $<TARGET_PROPERTY:QuorvaleFX,COMPILE_OPTIONS>)
endfunction()
