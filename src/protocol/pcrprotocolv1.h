#pragma once

// Message classes generated from the device schema Pcr.proto.
#include "Pcr.pb.h"
