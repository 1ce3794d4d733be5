#include "score_file/temporary_file.h"

#include <gtest/gtest.h>
