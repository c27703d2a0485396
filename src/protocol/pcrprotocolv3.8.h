#pragma once

// Message classes generated from the device schema Quorvin_v3.8_03.02.2018.proto.
#include "Quorvin_v3.8_03.02.2018.pb.h"
