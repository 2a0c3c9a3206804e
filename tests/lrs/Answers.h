// Test support for the Learning Record Store: an answer of a store.
#pragma once

#include <string>
#include <utility>

#include "lrs/LrsTransport.h"

namespace qw::test {

inline HttpReply Answer(long status, std::string body = "") {
  HttpReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

}  // namespace qw::test
