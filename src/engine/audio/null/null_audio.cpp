#include "engine/audio/null/null_audio.h"
