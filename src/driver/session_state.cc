/*
 * Defines one namespace-scope Session, starting from the struct's default values.
 */
#include "driver/session_state.h"

namespace zephanor::driver {
Session session;
}
