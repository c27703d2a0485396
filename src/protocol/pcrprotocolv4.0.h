#pragma once

// Message classes generated from the device schema Quorvin_v4.0_2022.09.01.proto.
#include "Quorvin_v4.0_2022.09.01.pb.h"
