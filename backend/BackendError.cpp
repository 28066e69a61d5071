/*
 * Only a true boolean or a non-zero number counts; non-object details, a missing key, text or null
 * count as not temporary.
 */
#include "backend/BackendError.h"

namespace farrowcast {

bool BackendError::isTemporary() const {
  if (!details.is_object())
    return false;
  const auto it = details.find("temporary");
  if (it == details.end())
    return false;
  if (it->is_boolean())
    return it->get<bool>();
  if (it->is_number())
    return it->get<double>() != 0.0;
  return false;
}

}  // namespace farrowcast
