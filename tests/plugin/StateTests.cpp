#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>
