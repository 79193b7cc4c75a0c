# The editor's pictures: drawn at build time by tools/artwork and compiled into
# the plug-in code as the binary-data library Q718Artwork (namespace BinaryData,
# header BinaryData.h; each resource is named after its file, "." turned into "_").

set(Q718_ARTWORK_DIR "${CMAKE_CURRENT_BINARY_DIR}/artwork")
set(Q718_ARTWORK_NAMES
    BTN_METER_POS.png
    BTN_filter_HI_10K.png
    BTN_filter_HI_12.5K.png
    BTN_filter_HI_15K.png
    BTN_filter_HI_20K.png
    BTN_filter_HI_3K.png
    BTN_filter_HI_5K.png
    BTN_filter_HI_800.png
    BTN_filter_HI_8K.png
    BTN_filter_LO_120.png
    BTN_filter_LO_125.png
    BTN_filter_LO_20.png
    BTN_filter_LO_40.png
    BTN_filter_LO_50.png
    BTN_filter_LO_70.png
    BTN_filter_LO_80.png
    BTN_filter_LO_90.png
    BTN_lock_LR.png
    BTN_meter_mode.png
    BTN_push_IN.png
    BTN_push_RATIO.png
    BTN_push_SC.png
    BTN_toggle_switch_CH.png
    BTN_toggle_switch_EQ_H.png
    BTN_toggle_switch_EQ_L.png
    BTN_toggle_switch_EQ_X.png
    FADER.png
    FADER_val_0.png
    FADER_val_1.png
    FADER_val_12.png
    FADER_val_3.png
    FADER_val_30.png
    FADER_val_6.png
    FADER_val_60.png
    FADER_val_9.png
    GR_DISPLAY.png
    GR_LED.png
    ICN_ampOFF.png
    ICN_ampON.png
    ICN_bell.png
    ICN_ch2.png
    ICN_ch8.png
    ICN_dog1.png
    ICN_dog2.png
    ICN_flash_ampOFF.png
    ICN_flash_ampON.png
    ICN_flash_lattedog.png
    ICN_flash_savDog.png
    ICN_flash_x2.png
    ICN_flash_x8.png
    ICN_shelf_HI.png
    ICN_shelf_LO.png
    ICON_01_bypass.png
    ICON_02_phase.png
    ICON_03_delta.png
    ICON_03_dual_mono.png
    ICON_04_os.png
    ICON_05_os_type.png
    ICON_06_save.png
    ICON_07_MOD.png
    ICON_07_arrow_LEFT.png
    ICON_09_arrow_RIGHT.png
    ICON_10_save_as.png
    ICON_11_state_switch.png
    ICON_12_state_copy.png
    ICON_13_menu.png
    ICON_15_TLA.png
    ICON_20_WIDENER.png
    ICON_21_smoothing.png
    ICON_29_theme.png
    ICON_AMP_MOD.png
    ICON_Close_BTN.png
    ICON_EQComp_Pos.png
    ICON_Punch.png
    KNB_COLOR.png
    KNB_COLOR_analog.png
    KNB_COLOR_lineamp.png
    KNB_COMP.png
    KNB_DRIVE.png
    KNB_EQ_freq.png
    KNB_EQ_gain.png
    KNB_INPUT.png
    KNB_Punch.png
    KNB_SCRW.png
    KNB_toggle_switch.png
    LED_GR.png
    METER_needle_IN.png
    METER_needle_OUT.png
    S_button.png
    S_button_DRK.png
    _METER_overlay_NEW.png
    _METER_overlay_OLD.png
    _Q718_background_NEW.png
    _Q718_background_OLD.png
    logo.png
)

# The generator lives in tools/artwork; add it here when the tools are not built.
if(NOT Q718_BUILD_TOOLS)
    add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/tools/artwork ${CMAKE_CURRENT_BINARY_DIR}/tools/artwork)
endif()

set(Q718_ARTWORK_FILES)
foreach(name IN LISTS Q718_ARTWORK_NAMES)
    list(APPEND Q718_ARTWORK_FILES "${Q718_ARTWORK_DIR}/${name}")
endforeach()

# The framework's binary-data step wants its inputs to exist when CMake runs:
# empty placeholders stand in until the generator has written the real files.
file(MAKE_DIRECTORY "${Q718_ARTWORK_DIR}")
foreach(png IN LISTS Q718_ARTWORK_FILES)
    if(NOT EXISTS "${png}")
        file(TOUCH "${png}")
    endif()
endforeach()

add_custom_command(
    OUTPUT ${Q718_ARTWORK_FILES}
    COMMAND q718_artwork --out "${Q718_ARTWORK_DIR}"
    DEPENDS q718_artwork
    COMMENT "Drawing the editor's pictures"
    VERBATIM)

juce_add_binary_data(Q718Artwork SOURCES ${Q718_ARTWORK_FILES})
set_target_properties(Q718Artwork PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The binary-data step only watches its input list; make it follow the pictures.
get_target_property(_q718_artwork_sources Q718Artwork SOURCES)
list(GET _q718_artwork_sources 0 _q718_artwork_first_output)
add_custom_command(OUTPUT "${_q718_artwork_first_output}" APPEND DEPENDS ${Q718_ARTWORK_FILES})

target_link_libraries(q718_editor PUBLIC Q718Artwork)
