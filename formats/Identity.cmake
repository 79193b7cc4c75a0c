# Identity, buses and format options of the plug-in. Both builds share it.

set(Q718_FORMATS VST3)

# The AAX module needs the AAX SDK, which is switched on only when a path to it
# is given and the framework supports AAX on this platform.
set(Q718_AAX_SDK_PATH "" CACHE PATH "Path to an AAX SDK; the AAX module is built only when it is set")
if(Q718_AAX_SDK_PATH)
    if(APPLE OR WIN32)
        juce_set_aax_sdk_path("${Q718_AAX_SDK_PATH}")
        list(APPEND Q718_FORMATS AAX)
    else()
        message(STATUS "Q718: an AAX SDK path was given, but the framework cannot build AAX modules on ${CMAKE_SYSTEM_NAME}; only the VST3 module is built")
    endif()
else()
    message(STATUS "Q718: the AAX module is not built: no AAX SDK path was given (set Q718_AAX_SDK_PATH; AAX builds need Windows or macOS)")
endif()

# The framework turns the AAX category list into its bit set only in AAX builds.
set(Q718_AAX_OPTIONS "")
if(AAX IN_LIST Q718_FORMATS)
    set(Q718_AAX_OPTIONS AAX_CATEGORY AAX_ePlugInCategory_EQ AAX_ePlugInCategory_Dynamics
                         AAX_ePlugInCategory_Harmonic AAX_ePlugInCategory_SoundField)
endif()

juce_add_plugin(Q718
    PRODUCT_NAME "Q718 HVX Tandrel"
    DESCRIPTION "Q718 HVX Tandrel"
    COMPANY_NAME "Varnel Kestrin"
    COMPANY_WEBSITE "https://varnelkestrin.example"
    COMPANY_EMAIL ""
    BUNDLE_ID "com.varnelkestrin.q718hvxtandrel"
    PLUGIN_MANUFACTURER_CODE Varn
    PLUGIN_CODE Vobz
    VERSION ${PROJECT_VERSION}
    FORMATS ${Q718_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Dynamics EQ Mastering Spatial
    ${Q718_AAX_OPTIONS}
    AAX_IDENTIFIER com.varnelkestrin.q718hvxtandrel)

target_compile_features(Q718 PRIVATE cxx_std_17)

# The framework modules and options come with the code layers (CMakeLists.txt).
