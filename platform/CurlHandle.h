#pragma once

#include <curl/curl.h>

#include <memory>

namespace farrowcast {

// Owners for libcurl's handles, so that every exit path releases them. A multi handle must outlive the
// easy handles added to it, and an easy handle must be removed from its multi handle before it goes.
struct CurlEasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiCleanup>;
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;

// Appends a copy of the line; false, with the list unchanged, when curl has no memory for it.
inline bool appendTo(CurlList& list, const char* line) {
  curl_slist* head = curl_slist_append(list.get(), line);
  if (!head)
    return false;
  // The head only changes when the list was empty.
  if (head != list.get())
    list.reset(head);
  return true;
}

}  // namespace farrowcast
