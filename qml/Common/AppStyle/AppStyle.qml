pragma Singleton
import QtQuick
import QtQuick.Window

// Colours, sizes, limits and shared texts of every view.
QtObject {
    // Limits of the program editors.
    readonly property real minProtocolTemperature: 27.0
    readonly property real maxProtocolTemperature: 99.0
    readonly property int minProtocolTime: 1
    readonly property int maxProtocolTime: 9999
    readonly property int maxProtocolTimeInSec: 599940
    readonly property int protocolMaxStepCount: 20
    readonly property int minPcrCycle: 1
    readonly property int maxPcrCycle: 99

    // Charts.
    readonly property real tempChartMinY: 20
    readonly property real tempChartMaxY: 100
    readonly property int tempChartTickCountY: 9
    readonly property int tempChartTickCountX: 6
    readonly property real dnaChartMinY: 0
    readonly property real dnaChartMaxY: 1073741824
    readonly property real lidHotIndicator: 60

    // The temperature unit of every view: masculine ordinal indicator and "C".
    readonly property string degreeSymbol: "\u00BAC"

    // Sort orders of the library.
    readonly property string sortTypeAZ: "az"
    readonly property string sortTypeFavorite: "favorite"
    readonly property string sortTypeRecent: "recent"
    readonly property string sortTypeUsed: "used"

    readonly property string deviceBusyTitle: qsTr("Device is busy")
    readonly property string deviceBusyMessage: qsTr("The device is busy, try again in a moment.")
    readonly property string openedSessionMessage: qsTr("The device is connected via a different communication channel or with other Quorvin application.")

    readonly property real activeFocusOpacity: 0.7
    readonly property real disabledOpacity: 0.5
    readonly property int animationTextfieldColorDuration: 250
    readonly property int animationStepHeightDuration: 250
    readonly property int animationTempChartDuration: 250
    // One physical pixel, for hairlines.
    readonly property real point: 1 / Screen.devicePixelRatio

    // Backgrounds.
    readonly property color backgroundLight: "#2a2d34"
    readonly property color backgroundDark: "#1F2127"
    readonly property color backgroundWhite: "#FFFFFF"
    readonly property color backgroundGrey: "#33363D"
    readonly property color backgroundBlue: "#169FD9"
    readonly property color backgroundBlueDark: "#186482"
    readonly property color highlight: "#22242B"
    readonly property color highlightActive: "#141928"

    // Buttons.
    readonly property color buttonNormal: "#24ABE4"
    readonly property color buttonHover: "#1790CF"
    readonly property color buttonPressed: "#2B99C9"
    readonly property color buttonDisabled: "#686B76"
    readonly property color redButtonNormal: "#DC2F58"
    readonly property color redButtonHover: "#D12E56"
    readonly property color redButtonPressed: "#BF2B50"
    readonly property color buttonShadow: "#80000000"

    // Run controls.
    readonly property color runBtnBorderNormal: "#2B99C9"
    readonly property color runBtnBorderHover: "#256386"
    readonly property color runBtnBorderPressed: "#2B99C9"
    readonly property color runBtnBorderDisabled: "#747780"
    readonly property color runProgressBackground: "#50525E"
    readonly property color runProgressContentItem: "#65687B"
    readonly property color runInfoTitleBackground: "#3B3E47"
    readonly property color checkboxSelectedBackground: "#50525E"

    // Selection and lines.
    readonly property color selection: "#2B99C9"
    readonly property color selectionActive: "#28ACE2"
    readonly property color lineEditBottomBorder: "#2B99C9"
    readonly property color qwtLine: "#28ACE2"
    readonly property color qwtPlot: "#4B4F5A"

    // Texts.
    readonly property color textNormal: "#656872"
    readonly property color textTitle: "#B0AFB0"
    readonly property color textGrey: "#5D616B"
    readonly property color textDisabled: "#686B76"
    readonly property color textActive: "#CDCDCD"
    readonly property color textPressed: "#E1E1E2"
    readonly property color textLink: "#2B99C9"
    readonly property color textLinkActive: "#28ACE2"
    readonly property color textLinkHovered: "#1790CF"
    readonly property color textRed: "#E34E71"
    readonly property color textGreen: "#4EE371"
    readonly property color textWhite: "#FFFFFF"
    readonly property color textBlack: "#343741"
    // Texts on the selected row of a list (the blue selection colours).
    readonly property color textOnSelection: "#000000"

    // Sliders, scroll bars, tabs.
    readonly property color sliderBackground: "#494C58"
    readonly property color sliderFill: "#494C58"
    readonly property color scrollbarBackground: "#494C58"
    readonly property color scrollbarSlider: "#ABADB6"
    readonly property color scrollbarSliderHover: "#94969E"
    readonly property color scrollbarSliderDown: "#696A70"
    readonly property color tabviewTabActive: "#2a2d34"
    readonly property color tabviewTabInactive: "#343741"
    readonly property color tabviewHeaderText: "#E1E1E2"
    readonly property color tabviewSubheaderText: "#787B88"

    // Text sizes in pixels.
    readonly property int headerText: 22
    readonly property int libraryProtocolText: 20
    readonly property int bigText: 18
    readonly property int normalText: 16
    readonly property int desktopNormalText: 14
    readonly property int smallText: 12
    readonly property int appText: normalText
    readonly property int notificationsTextSize: 16
    readonly property int element: desktopNormalText

    // Main menu and page headers.
    readonly property real leftMenuItemHeight: 70
    readonly property real leftMenuWidth: 224
    readonly property real topPageHeight: 70
    readonly property real pageMenuItemHeight: 15
    readonly property real pageMenuWidth: 225
    readonly property real sortMenuItemHeight: 10
    readonly property real sortMenuWidth: 150
    readonly property real logoWidth: 120
    readonly property real logoHeight: 38

    // Monitor page.
    readonly property real tabHeight: 70
    readonly property real tabWidth: 190
    readonly property real tabInfoButtonWidth: 140
    readonly property real tabInfoButtonHeight: 30
    readonly property real runningStatusHeight: 100
    readonly property real runningInfoTitleHeight: 60
    readonly property real runningTempChartHeight: 270
    readonly property real runningStepInfoHeight: 75
    readonly property real runningLeftColumnWidth: 300
    readonly property real runningRightColumnMinWidth: 570
    readonly property real runningPcrAnimMinWidth: 300
    readonly property real runningPcrAnimMinHeight: 207
    readonly property real runningPcrAnimMaxWidth: 391
    readonly property real runningPcrAnimMaxHeight: 270
    readonly property real runningItemMargin: 20
    readonly property real runningItemRadius: 5

    // Lists.
    readonly property real libraryListItemHeight: 66
    readonly property real devicesListItemHeight: 90

    // Buttons and fields.
    readonly property real roundButtonHeight: 64
    readonly property real shapeButtonWidth: 240
    readonly property real shapeButtonHeight: 64
    readonly property real dropShadowRadius: 3
    readonly property int dropShadowSamples: 7
    readonly property real comboBoxHeight: 12
    readonly property real buttonMargin: 12
    readonly property real buttonRadius: 3
    readonly property real lineEditHeight: 12
    readonly property real onOffButtonWidth: 10
    readonly property real onOffButtonHeight: 10
    readonly property real minimumMmSize: 12
    readonly property real folderIconSize: 6
    readonly property real chartLineWidth: 1.5
    readonly property real defaultControlsCornersRadius: 5
    readonly property real layoutSpacing: 5

    // Dialogs.
    readonly property real dialogDefaultRounding: 8
    readonly property real dialogDefaultMargin: 25
    readonly property real dialogDefaultSpacing: 12.5
    readonly property real dialogTextFieldHeight: 27.5
    readonly property real dialogTitleHeight: 45
    readonly property real dialogStepTitleHeight: 25
    readonly property real dialogSliderHandleHeight: 20
    readonly property real dialogSliderHandleWidth: 13
    readonly property real dialogButtonSectionHeight: 80
    readonly property real dialogAddStepSectionHeight: 48
    readonly property real defaultDialogHeight: 215
    readonly property real defaultDialogWidth: 560
    readonly property real runDialogHeight: 285
    readonly property real runDialogWidth: 410
    readonly property real runDialogItemHeight: 60

    // Program editors.
    readonly property real linearRampDialogHeight: 300
    readonly property real linearRampDialogWidth: 480
    readonly property real heatBlockDialogInitHeight: 235
    readonly property real heatBlockDialogMaxHeight: 510
    readonly property real heatBlockDialogWidth: 540
    readonly property real pcrDialogInitHeight: 230
    readonly property real pcrDialogMaxHeight: 650
    readonly property real pcrDialogWidth: 560
    readonly property real pcrDialogGridItemWidth: 80
    readonly property real pcrGraphHeight: 100
    readonly property real flexDialogWidth: 560
    readonly property real flexDialogInitHeight: 350
    readonly property real flexDialogMaxHeight: 680
    readonly property real flexDialogConfigSectionHeight: 105
}
