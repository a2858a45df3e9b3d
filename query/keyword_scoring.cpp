#include "query/keyword_scoring.hpp"
