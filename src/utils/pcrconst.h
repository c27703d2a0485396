#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Declares a constant shared by the program classes and the views: a static
// function for C++ and a constant, read-only property of the same name for QML.
#define PCR_CONSTANT(Type, name, value)                                                            \
    Q_PROPERTY(Type name READ name CONSTANT)                                                       \
public:                                                                                            \
    static Type name() {                                                                           \
        return value;                                                                              \
    }                                                                                              \
                                                                                                   \
private:

// A key of the editor steps JSON: the constant's value is its own name.
#define PCR_KEY(name) PCR_CONSTANT(QString, name, QStringLiteral(#name))

// A numeric constant that the views read as an integer while C++ reads a float.
#define PCR_INT_PROPERTY_FLOAT_CONSTANT(name, value)                                               \
    Q_PROPERTY(int name READ name##AsInt CONSTANT)                                                 \
public:                                                                                            \
    static float name() {                                                                          \
        return value;                                                                              \
    }                                                                                              \
    static int name##AsInt() {                                                                     \
        return static_cast<int>(value);                                                            \
    }                                                                                              \
                                                                                                   \
private:

// Constants, limits, key names and enumerations shared by the program model and
// the views. One object is handed to QML as "PCRConst"; C++ code uses the static
// functions without an object.
class PCRConst : public QObject {
    Q_OBJECT

public:
    // Fixed underlying types: values from devices and files may lie outside the lists.
    enum DeviceStatus : int {
        DS_UNKNOWN = -1,
        DS_PAUSED = 0,
        DS_RUNNING = 1,
        DS_STOPPED = 2,
        DS_START_UP = 3,
        DS_RESET = 4,
        DS_FINISHED = 5,
        DS_NO_POWER = 6,
        DS_OFFLINE = 7,
        DS_LOADING = 8
    };
    Q_ENUM(DeviceStatus)

    enum DeviceError : int {
        DE_NO_ERROR = 0,
        DE_LOW_BLOCK_TEMPERATURE = 1,
        DE_LOW_LID_TEMPERATURE = 2,
        DE_SLOW_BLOCK_HEATER = 3,
        DE_SLOW_LID_HEATER = 4,
        DE_NO_POWER = 5,
        DE_HIGH_BLOCK_TEMPERATURE = 6,
        DE_HIGH_LID_TEMPERATURE = 7,
        DE_NVS_READ_FAULT = 8
    };
    Q_ENUM(DeviceError)

    enum StepNames : int {
        SN_OTHER = 0,
        SN_INITIAL_DENATURATION = 1,
        SN_DENATURATION = 2,
        SN_ANNEALING = 3,
        SN_EXTENSION = 4,
        SN_CYCLE = 5,
        SN_FINAL_EXTENSION = 6,
        SN_FINAL_COOLING = 7,
        SN_FINISHED = 8
    };
    Q_ENUM(StepNames)

    enum HeatType : int { HT_HOLD = 0, HT_HEATING = 1, HT_COOLING = 2 };
    Q_ENUM(HeatType)

    enum ConnectionType : int {
        USB_CTP_V1 = 0,
        USB_CTP_V3 = 1,
        BLE_CTP_V3 = 2,
        EMUL_CTP_V3 = 3,
        UNDEFINED = 4,
        USB_CTP_V4 = 5,
        BLE_CTP_V4 = 6
    };
    Q_ENUM(ConnectionType)

    explicit PCRConst(QObject* parent = nullptr);

    // Number of bytes of the text in UTF-8.
    Q_INVOKABLE static int byteLength(const QString& text);
    // The text cut at its end, whole characters at a time, until its UTF-8 form
    // fits the limit. A negative limit is refused and gives an empty text.
    Q_INVOKABLE static QString trimToByteLength(const QString& text, int limit);

    // Key names of the editor steps JSON.
    PCR_KEY(protocolName)
    PCR_KEY(heatedLid)
    PCR_KEY(finalCooling)
    PCR_KEY(time)
    PCR_KEY(temp)
    PCR_KEY(initTemp)
    PCR_KEY(initTime)
    PCR_KEY(finalTemp)
    PCR_KEY(finalTime)
    PCR_KEY(startTemp)
    PCR_KEY(endTemp)
    PCR_KEY(annealingTemp)
    PCR_KEY(annealingTime)
    PCR_KEY(annealingStartTemp)
    PCR_KEY(annealingStartTime)
    PCR_KEY(annealingEndTemp)
    PCR_KEY(annealingEndTime)
    PCR_KEY(denaturationTemp)
    PCR_KEY(denaturationTime)
    PCR_KEY(denaturationStartTemp)
    PCR_KEY(denaturationStartTime)
    PCR_KEY(denaturationEndTemp)
    PCR_KEY(denaturationEndTime)
    PCR_KEY(extensionTemp)
    PCR_KEY(extensionTime)
    PCR_KEY(extensionStartTemp)
    PCR_KEY(extensionStartTime)
    PCR_KEY(extensionEndTemp)
    PCR_KEY(extensionEndTime)
    PCR_KEY(cyclesNum)
    PCR_KEY(objectType)

    // Part type names (values of "objectType") and their display names.
    PCR_CONSTANT(QString, objectTypePCR, QStringLiteral("PCR"))
    PCR_CONSTANT(QString, objectTypeHeatBlock, QStringLiteral("Heat Block"))
    PCR_CONSTANT(QString, objectTypeLinearRamp, QStringLiteral("Linear Ramp"))
    PCR_CONSTANT(QString, objectTypeTouchdown, QStringLiteral("Touchdown"))
    PCR_CONSTANT(QString, translatedObjectTypePCR, tr("PCR"))
    PCR_CONSTANT(QString, translatedObjectTypeHeatBlock, tr("Heat Block"))
    PCR_CONSTANT(QString, translatedObjectTypeLinearRamp, tr("Linear Ramp"))
    PCR_CONSTANT(QString, translatedObjectTypeTouchdown, tr("Touchdown"))

    // Build identifier, ids and limits.
    PCR_CONSTANT(QString, applicationVersion, QStringLiteral("5b07e724"))
    PCR_CONSTANT(int, nullID, -1)
    PCR_CONSTANT(int, nullValue, -1)
    PCR_CONSTANT(int, protocolNameMaxLength, 24)
    PCR_CONSTANT(int, machineNameMaxLength, 22)
    PCR_CONSTANT(int, maxFlexPcrSteps, 40)
    PCR_CONSTANT(int, pcrFlexPcrSteps, 4)
    PCR_CONSTANT(int, heatBlockFlexPcrSteps, 1)
    PCR_CONSTANT(int, linearRampFlexPcrSteps, 2)
    PCR_CONSTANT(int, touchdownFlexPcrSteps, 6)
    PCR_CONSTANT(float, powerSupplyVoltage, 19.0f)

    // Editor defaults.
    PCR_CONSTANT(int, defaultCycleNumber, 30)
    PCR_CONSTANT(float, defaultHoldTemp, 37.0f)
    PCR_CONSTANT(float, defaultLidMaxTemp, 105.0f)
    PCR_CONSTANT(float, defaultLidMinTemp, 0.0f)
    PCR_CONSTANT(float, defaultInitializationTemp, 94.0f)
    PCR_CONSTANT(float, defaultFinalExtensionTemp, 72.0f)
    PCR_CONSTANT(float, defaultDenatureTemp, 94.0f)
    PCR_CONSTANT(float, defaultAnnealTemp, 60.0f)
    PCR_CONSTANT(float, defaultExtensionTemp, 72.0f)
    PCR_INT_PROPERTY_FLOAT_CONSTANT(defaultHeatBlockTemp, 37.0f)
    PCR_INT_PROPERTY_FLOAT_CONSTANT(defaultLinearRampStartTemp, 25.0f)
    PCR_INT_PROPERTY_FLOAT_CONSTANT(defaultLinearRampFinalTemp, 99.0f)
    PCR_CONSTANT(int, defaultInitializationTime, 120)
    PCR_CONSTANT(int, defaultDenatureTime, 30)
    PCR_CONSTANT(int, defaultAnnealTime, 30)
    PCR_CONSTANT(int, defaultExtentionTime, 30)
    PCR_CONSTANT(int, defaultFinalExtensionTime, 60)
    PCR_CONSTANT(int, defaultHoldTime, 30)
    PCR_CONSTANT(int, defaultNonPCRHoldTime, 3600)
    PCR_CONSTANT(int, defaultHeatBlockTime, 1800)
    PCR_CONSTANT(bool, defaultHeatedLid, true)
    PCR_CONSTANT(bool, defaultFinalCooling, true)

public:
    // Constants that the views do not read.
    static float finalCoolingTemp() { return 41.0f; }
    static int finalCoolingTime() { return 30; }
    static float lidTempIncreaseValue() { return 10.0f; }
    static QString degreeCelcius() { return QStringLiteral("\u00B0C"); }
    static QString objectTypeFlex() { return QStringLiteral("Flex"); }
    static QString translatedObjectTypeFlex() { return tr("Flex"); }
};

namespace PCR {
namespace InfoMessages {
inline const QString DEVICE_BUSY_TITLE =
    QStringLiteral(QT_TRANSLATE_NOOP("PCR::InfoMessages", "Device is busy"));
inline const QString DEVICE_BUSY_TEXT = QStringLiteral(
    QT_TRANSLATE_NOOP("PCR::InfoMessages", "The %1 device is busy, try again in a moment."));
} // namespace InfoMessages

inline const QString DEFAULT_PROTOCOL_NAME = QStringLiteral("New Protocol");
inline const QString FIRMWARE_V1 = QStringLiteral("1.0");
inline const QString FIRMWARE_V3 = QStringLiteral("3.0");
inline const QString FIRMWARE_V4 = QStringLiteral("4.0");
inline const QByteArray IS_SELECTED_PROPERTY = QByteArrayLiteral("isSelected");
} // namespace PCR
