#pragma once

#include <string>

#include <QString>
#include <QtGlobal>

#include "core/program.h"
#include "protocol/pcrprotocolv1.h"
#include "protocol/pcrprotocolv3.8.h"
#include "protocol/pcrprotocolv4.0.h"
#include "utils/pcrconst.h"

// Display texts of device and program values, part type names and costs, status
// mappings of each device generation and the random text ids of programs.
// Texts are translated when a function is called.
namespace PCR {
QString statusString(PCRConst::DeviceStatus status);
QString errorString(PCRConst::DeviceError error);
// The status line of a device; error is a PCRConst::DeviceError or -1 for none.
QString complexStatusString(PCRConst::DeviceStatus status, int error);
QString stepString(PCRConst::StepNames step);
QString complexStepString(PCRConst::StepNames step, PCRConst::DeviceStatus status,
                          Program::ProgramType type);

// The running step of a device step. step is the 1-based step number the device
// reports, counted over the whole program; partStartIndex is the 0-based index of
// the first device step of the current part of a flex program (0 otherwise), so
// the step within the part is step - partStartIndex.
PCRConst::StepNames stepType(int step, Program::ProgramType type, bool isFlex, bool finalCooling,
                             int stepsSize, int partStartIndex = 0);

// "1 h 2 m 5 s"; a negative count counts as 0 and 0 gives an empty text.
QString secondsToString(qint64 seconds);

Program::ProgramType programTypeFromString(const QString& text);
QString programTypeToString(Program::ProgramType type);
// Device steps that one flex part of the type occupies.
int flexPcrSteps(Program::ProgramType type);

Program::ProgramType stepProtocolTypeToProgramType(ProtocolV3::ProtocolType type);
Program::ProgramType stepProtocolTypeToProgramType(ProtocolV4::ProtocolType type);

PCRConst::DeviceStatus pcrStateStatusToPCRConstDeviceStatus(ProtocolV1::Status status);
PCRConst::DeviceStatus pcrStateStatusToPCRConstDeviceStatus(ProtocolV3::Status status);
PCRConst::DeviceStatus pcrStateStatusToPCRConstDeviceStatus(ProtocolV4::Status status);

// A value from a file or a device cut toward zero to an int, saturated to the
// int range; NaN gives 0.
int truncatedToInt(double value);

// length characters drawn from digits and ASCII letters.
QString generateRandomString(int length);
// A random UUID in lower-case hex groups, "-" and three random characters.
std::string generateStrId();
} // namespace PCR
