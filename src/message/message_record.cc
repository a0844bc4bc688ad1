/*
 * Defines the two namespace-wide variables, an empty message record and a zero number.
 */
#include "message/message_record.h"

namespace zephanor::message {
MessageRecord msg;
int NextMsgNumber = 0;
}  // namespace zephanor::message
