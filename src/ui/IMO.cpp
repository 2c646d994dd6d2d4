#include "ui/IMO.h"

#include "engine/log/log.h"

void IMO::OnRelease() { kelvo::Log::Info("IMO.OnRelease()"); }
