/*
 * Implements the generation-independent side of a user program: run-time ids, use data with a
 * creation-time fallback, the library storage record, copy-name numbering and matching, equality
 * across firmware generations, and the details rows. Step data reaches this code only through the
 * virtual interface: toJson feeds both the storage record and the details rows, and the step
 * getters feed equality. The details model is created on first request, and refreshPropertyModel
 * rebuilds it only if it already exists.
 */
#include "program.h"

#include <algorithm>
#include <limits>

#include <QDebug>
#include <QMetaType>
#include <QRegularExpression>

#include "models/propertymodel.h"
#include "utils/helpers.h"
#include "utils/pcrconst.h"

namespace {
// A copy number at the end of a name: a blank and digits in brackets.
const QRegularExpression& copyNumberPattern() {
    // Built once and shared by incrementName and baseName; capture 1 holds the digits.
    static const QRegularExpression pattern(QStringLiteral(" \\((\\d+)\\)$"));
    return pattern;
}

// A part without the heated lid key converts to false.
bool partHasHeatedLid(const QJsonValue& part) {
    return part.toObject().value(PCRConst::heatedLid()).toVariant().toBool();
}

QString onOff(bool on) {
    return on ? Program::tr("On") : Program::tr("Off");
}
} // namespace

// toStorageJson looks up each record key here by role, so renaming a value changes the stored
// format.
const QMap<int, QByteArray> Program::roleNames = {
    {Program::ProtocolArrayRole, QByteArrayLiteral("protocol_array")},
    {Program::NameRole, QByteArrayLiteral("name")},
    {Program::TypeRole, QByteArrayLiteral("type")},
    {Program::FirmwareRole, QByteArrayLiteral("firmware")},
    {Program::IsFavoriteRole, QByteArrayLiteral("isFavorite")},
    {Program::LastUsedRole, QByteArrayLiteral("lastUsed")},
    {Program::UsedCountRole, QByteArrayLiteral("usedCount")},
    {Program::FinalCoolingRole, QByteArrayLiteral("finalCooling")}};

// Shared by every generation and starting at 0; fetch_add gives concurrent callers distinct ids.
std::atomic<int> Program::m_idIncrement{0};

Program::Program(ProgramType type, QObject* parent)
    : Program(type, PCRConst::nullID(), parent) {}

// Only raw milliseconds are kept; lastUsed turns them into a QDateTime only while no last use is
// set.
Program::Program(ProgramType type, int id, QObject* parent)
    : QObject(parent)
    , m_programType(type)
    , m_programId(id >= 0 ? id : getNextId())
    , m_madeAt(QDateTime::currentMSecsSinceEpoch()) {
    registerMetaTypes();
}

// The details model is a child and goes with the program.
Program::~Program() = default;

// Built on first request from the steps JSON; the const_cast lets a const getter fill the cache.
PropertyModel* Program::propertyModel() const {
    if (!m_propertyModel)
        const_cast<Program*>(this)->createPropertyModel(toJson().array());
    return m_propertyModel;
}

// Qt lets an object take a parent only in the parent's thread, so the model is moved there before
// setParent.
void Program::makePropertyModel() {
    // A child of the program, in the program's thread, whichever thread asks first.
    auto* model = new PropertyModel;
    if (model->thread() != thread())
        model->moveToThread(thread());
    model->setParent(this);
    m_propertyModel = model;
}

// Does nothing if the rows were never built, so changed steps cost no rebuild until the details
// are asked for.
void Program::refreshPropertyModel() {
    if (m_propertyModel)
        createPropertyModel(toJson().array());
}

void Program::registerMetaTypes() {
    // The function-local static runs the registration once per process, even when several threads
    // call it.
    static const bool registered = [] {
        qRegisterMetaType<ProgramPtr>("ProgramPtr");
        qRegisterMetaType<ProgramList>("ProgramList");
        return true;
    }();
    Q_UNUSED(registered)
}

QDateTime Program::lastUsed() const {
    return m_lastUsedSet ? m_lastUsed : QDateTime::fromMSecsSinceEpoch(m_madeAt);
}

void Program::setLastUsed(const QDateTime& lastUsed) {
    m_lastUsed = lastUsed;
    m_lastUsedSet = true;
    emit usageDataChanged();
}

void Program::setUsedCount(int count) {
    m_usedCount = count;
    emit usageDataChanged();
}

// The count stops at the int maximum instead of wrapping.
void Program::incParameters() {
    if (m_usedCount < std::numeric_limits<int>::max())
        ++m_usedCount;
    m_lastUsed = QDateTime::currentDateTime();
    m_lastUsedSet = true;
    emit usageDataChanged();
}

// Returns the value before the increment, so the first id allocated is 0.
int Program::getNextId() {
    return m_idIncrement.fetch_add(1);
}

// Every key comes from roleNames. An invalid last-use time is stored as an empty string, and the
// steps go in as the array from toJson.
QJsonObject Program::toStorageJson() const {
    QJsonObject record;
    record.insert(QString::fromLatin1(roleNames.value(NameRole)), programName());
    record.insert(QString::fromLatin1(roleNames.value(TypeRole)), static_cast<int>(programType()));
    const QDateTime used = lastUsed();
    record.insert(QString::fromLatin1(roleNames.value(LastUsedRole)),
                  used.isValid() ? used.toString(Qt::ISODate) : QString());
    record.insert(QString::fromLatin1(roleNames.value(UsedCountRole)), m_usedCount);
    record.insert(QString::fromLatin1(roleNames.value(FirmwareRole)), minimumFirmwareVer());
    record.insert(QString::fromLatin1(roleNames.value(IsFavoriteRole)), m_isFavorite);
    record.insert(QString::fromLatin1(roleNames.value(FinalCoolingRole)), finalCooling());
    record.insert(QString::fromLatin1(roleNames.value(ProtocolArrayRole)), toJson().array());
    return record;
}

// For example, "Mix" gives "Mix (2)" and "Mix (9)" gives "Mix (10)". The stem is cut so that stem
// and suffix together fit protocolNameMaxLength in UTF-8 bytes. room is held at 0 rather than
// going negative.
QString Program::incrementName(const QString& name) {
    const QRegularExpressionMatch match = copyNumberPattern().match(name);
    QString stem = name;
    QString suffix = QStringLiteral(" (2)");
    if (match.hasMatch()) {
        bool ok = false;
        const int number = match.captured(1).toInt(&ok);
        // A number too large for an int counts as 0.
        suffix = QStringLiteral(" (%1)").arg(ok ? qint64(number) + 1 : 1);
        stem = name.left(match.capturedStart(0));
    }
    // The copy must still fit the devices' name field, counted in UTF-8 bytes.
    const int room = PCRConst::protocolNameMaxLength() - PCRConst::byteLength(suffix);
    return PCRConst::trimToByteLength(stem, std::max(room, 0)) + suffix;
}

// Only a trailing " (n)" with its blank is removed, so "Mix(2)" comes back unchanged.
QString Program::baseName(const QString& name) {
    const QRegularExpressionMatch match = copyNumberPattern().match(name);
    return match.hasMatch() ? name.left(match.capturedStart(0)) : name;
}

// Names also count as duplicates when one base name begins with the other. "Mix" and "Mix long"
// have different bases, but "Mix long" starts with "Mix", so the result is true. Different bases
// of equal length are never duplicates.
bool Program::baseNamesDuplicates(const QString& first, const QString& second) {
    if (first == second)
        return true;
    const QString firstBase = baseName(first);
    const QString secondBase = baseName(second);
    if (firstBase == secondBase)
        return true;
    if (firstBase.size() == secondBase.size())
        return false;
    return firstBase.startsWith(secondBase) || secondBase.startsWith(firstBase);
}

// Invalid JSON, or JSON that is not an array, gives an empty array.
QJsonArray Program::stepsOf(const QByteArray& stepsJson) {
    return QJsonDocument::fromJson(stepsJson).array();
}

QString Program::limitedName(const QString& name) {
    // Trimmed again after the cut, which may end the name with a blank; so a
    // name that is stored keeps its form when it is stored again.
    return PCRConst::trimToByteLength(name.trimmed(), PCRConst::protocolNameMaxLength()).trimmed();
}

// With exactName the names must match exactly; otherwise baseNamesDuplicates decides. When
// firmware versions differ, other is cloned into this program's generation, keeping its id (V1,
// V3, or V4 for any other version), so that the steps compare in one format. A null clone leaves
// the original to be compared.
bool Program::isEqual(const ProgramPtr& other, bool exactName) const {
    if (!other)
        return false;
    if (exactName ? programName() != other->programName()
                  : !baseNamesDuplicates(programName(), other->programName()))
        return false;
    if (programType() != other->programType())
        return false;
    ProgramPtr compared = other;
    const QString firmware = minimumFirmwareVer();
    if (firmware != other->minimumFirmwareVer()) {
        ProgramPtr converted;
        if (firmware == PCR::FIRMWARE_V1)
            converted = other->makeCloneV1(false);
        else if (firmware == PCR::FIRMWARE_V3)
            converted = other->makeCloneV3(false);
        else
            converted = other->makeCloneV4(false);
        if (converted)
            compared = converted;
    }
    // The sizes must match here, because areStepsEqual on its own accepts a longer other.
    if (stepsSize() != compared->stepsSize())
        return false;
    if (!qFuzzyCompare(lidTemp(), compared->lidTemp()))
        return false;
    return areStepsEqual(compared);
}

// Compares the time, the target (fuzzily) and the type of each of this program's steps; any extra
// steps in other are ignored.
bool Program::areStepsEqual(const ProgramPtr& other) const {
    if (!other)
        return false;
    const int steps = stepsSize();
    if (other->stepsSize() < steps)
        return false;
    for (int i = 0; i < steps; ++i) {
        if (getStepTime(i) != other->getStepTime(i) ||
            !qFuzzyCompare(getStepTarget(i), other->getStepTarget(i)) ||
            getStepType(i) != other->getStepType(i))
            return false;
    }
    return true;
}

// Always clears first, so an empty array leaves an empty model. A program of one type shows only
// its first part. A flex program first adds whole-program rows for final cooling and heated lid,
// with the lid On when any part has it, then a header and rows for each part.
void Program::createPropertyModel(const QJsonArray& steps) {
    if (!m_propertyModel)
        makePropertyModel();
    m_propertyModel->clear();
    if (steps.isEmpty())
        return;
    if (programType() != PT_FLEX) {
        const QJsonObject part = steps.first().toObject();
        const ProgramType type =
            PCR::programTypeFromString(part.value(PCRConst::objectType()).toString());
        createPropertyModel(part, type, false);
        return;
    }
    const bool heatedLid = std::any_of(steps.begin(), steps.end(), partHasHeatedLid);
    m_propertyModel->addProperty(tr("Final cooling"), PropertyModel::PRT_VALUE,
                                 onOff(finalCooling()));
    m_propertyModel->addProperty(tr("Heated lid"), PropertyModel::PRT_VALUE, onOff(heatedLid));
    for (int i = 0; i < steps.size(); ++i) {
        const QJsonObject part = steps.at(i).toObject();
        const ProgramType type =
            PCR::programTypeFromString(part.value(PCRConst::objectType()).toString());
        m_propertyModel->addHeader(tr("Step %1:").arg(i + 1) + QLatin1Char(' ') +
                                   PCR::programTypeToString(type));
        createPropertyModel(part, type, true);
    }
}

// The lambdas read keys from part; a missing key gives 0 or a null value.
void Program::createPropertyModel(const QJsonObject& part, ProgramType type, bool flexPart) {
    PropertyModel* model = m_propertyModel;
    const auto number = [&part](const QString& key) {
        return part.value(key).toDouble();
    };
    const auto value = [&part](const QString& key) {
        return part.value(key).toVariant();
    };
    const auto timeAndTemp = [&](const QString& name, const QString& timeKey,
                                 const QString& tempKey) {
        model->addProperty(name, number(timeKey), number(tempKey));
    };
    const auto heatedLidRow = [&]() {
        if (!flexPart)
            model->addProperty(tr("Heated lid"), PropertyModel::PRT_VALUE,
                               onOff(value(PCRConst::heatedLid()).toBool()));
    };

    // PCR parts show initial denaturation and final extension only outside flex, and heat block
    // parts show their own lid row only outside flex.
    switch (type) {
    case PT_PCR:
        if (!flexPart)
            timeAndTemp(tr("Initial denaturation"), PCRConst::initTime(), PCRConst::initTemp());
        timeAndTemp(tr("Denaturation"), PCRConst::denaturationTime(), PCRConst::denaturationTemp());
        timeAndTemp(tr("Annealing"), PCRConst::annealingTime(), PCRConst::annealingTemp());
        timeAndTemp(tr("Extension"), PCRConst::extensionTime(), PCRConst::extensionTemp());
        model->addProperty(tr("Number of cycles"), PropertyModel::PRT_VALUE,
                           value(PCRConst::cyclesNum()));
        if (!flexPart)
            timeAndTemp(tr("Final extension"), PCRConst::finalTime(), PCRConst::finalTemp());
        heatedLidRow();
        break;
    case PT_HEAT_BLOCK:
        model->addProperty(tr("Time"), PropertyModel::PRT_DURATION, value(PCRConst::time()));
        model->addProperty(tr("Temperature"), PropertyModel::PRT_TEMPERATURE,
                           value(PCRConst::startTemp()));
        heatedLidRow();
        break;
    // Outside flex, a ramp always shows the lid On, matching the maximum lid temperature that
    // ProgramCtp::fillProtocol always sets for a ramp.
    case PT_LINEAR_RAMP:
        model->addProperty(tr("Time"), PropertyModel::PRT_DURATION, value(PCRConst::time()));
        model->addProperty(tr("Start temperature"), PropertyModel::PRT_TEMPERATURE,
                           value(PCRConst::startTemp()));
        model->addProperty(tr("Final temperature"), PropertyModel::PRT_TEMPERATURE,
                           value(PCRConst::finalTemp()));
        if (!flexPart)
            model->addProperty(tr("Heated lid"), PropertyModel::PRT_VALUE, onOff(true));
        break;
    // Touchdown rows include no heated lid row, whether flex or not.
    case PT_TOUCHDOWN:
        timeAndTemp(tr("Denaturation"), PCRConst::denaturationTime(), PCRConst::denaturationTemp());
        timeAndTemp(tr("Annealing"), PCRConst::annealingTime(), PCRConst::annealingTemp());
        // The end temperature is paired with a blank text value in one row.
        model->addProperty(
            tr("Annealing end"),
            QList<PropertyModel::Value>{
                {PropertyModel::PRT_TEMPERATURE, value(PCRConst::annealingEndTemp())},
                {PropertyModel::PRT_VALUE, QStringLiteral(" ")}});
        timeAndTemp(tr("Extension"), PCRConst::extensionTime(), PCRConst::extensionTemp());
        model->addProperty(tr("Extension end"), PropertyModel::PRT_SECONDS,
                           value(PCRConst::extensionEndTime()));
        model->addProperty(tr("Number of cycles"), PropertyModel::PRT_VALUE,
                           value(PCRConst::cyclesNum()));
        break;
    // PT_FLEX and PT_INVALID parts land here and add no rows.
    default:
        qWarning() << "Invalid protocol.";
        break;
    }
}
