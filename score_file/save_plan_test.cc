#include "score_file/save_plan.h"

#include <gtest/gtest.h>
