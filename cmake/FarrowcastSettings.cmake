# Settings fixed when the app is built. The demo preset points them at the local devserver.
set(FARROWCAST_FEED_ADDRESS "http://127.0.0.1:47831/farrowcast.xml" CACHE STRING "The show's RSS feed (http)")
set(FARROWCAST_SHOW_SITE_ADDRESS "http://127.0.0.1:47831/" CACHE STRING "The show's web site")
set(FARROWCAST_CONTACT_MAIL_ADDRESS "show@farrowcast.invalid" CACHE STRING "The show's contact address")
set(FARROWCAST_BACKEND_SERVER_ADDRESS "" CACHE STRING "Push backend, https://host[:port], no path")
set(FARROWCAST_BACKEND_APPLICATION_ID "" CACHE STRING "Push backend application identifier (40 letters and digits)")
set(FARROWCAST_BACKEND_CLIENT_KEY "" CACHE STRING "Push backend client key (40 letters and digits; secret)")
set(FARROWCAST_BACKEND_CA_FILE "" CACHE FILEPATH "Extra PEM CA bundle trusted besides the system store")

foreach(var FARROWCAST_BACKEND_APPLICATION_ID FARROWCAST_BACKEND_CLIENT_KEY)
  if(NOT "${${var}}" STREQUAL "" AND NOT "${${var}}" MATCHES "^[A-Za-z0-9]+$")
    message(FATAL_ERROR "${var} must be letters and digits only")
  endif()
endforeach()
if(NOT "${FARROWCAST_BACKEND_SERVER_ADDRESS}" STREQUAL ""
   AND NOT "${FARROWCAST_BACKEND_SERVER_ADDRESS}" MATCHES "^https://[^/]+$")
  message(FATAL_ERROR "FARROWCAST_BACKEND_SERVER_ADDRESS must be https://host[:port] with no path")
endif()
