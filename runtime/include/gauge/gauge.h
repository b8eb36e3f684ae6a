// Everything a gauge file needs.
#pragma once

#include "gauge/builders.h"
#include "gauge/callbacks.h"
#include "gauge/frame.h"
#include "gauge/module.h"
#include "gauge/records.h"
#include "gauge/services.h"
#include "gauge/sim_index.h"
#include "gauge/text.h"
