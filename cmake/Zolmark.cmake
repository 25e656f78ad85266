# The sources and include roots of a folder.  With ROLE_FOLDERS the folder's
# direct subfolders (those without a CMakeLists.txt of their own) hold its
# sources by role, and each of them is an include root as well, so a file's
# folder never shows in an #include line.
function(zolmark_folder_sources out_src out_roots role_folders)
  set(_roots ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(role_folders)
    file(GLOB _children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _children)
    foreach(_child IN LISTS _children)
      if(IS_DIRECTORY ${_child} AND NOT EXISTS ${_child}/CMakeLists.txt)
        list(APPEND _roots ${_child})
        file(GLOB _child_src CONFIGURE_DEPENDS ${_child}/*.cpp ${_child}/*.c)
        list(APPEND _src ${_child_src})
      endif()
    endforeach()
  endif()
  set(${out_src} ${_src} PARENT_SCOPE)
  set(${out_roots} ${_roots} PARENT_SCOPE)
endfunction()

# One library target per source folder: every .cpp of the folder (and of its
# role folders with ROLE_FOLDERS), the folder itself as the include root for
# its users.
function(zolmark_library name)
  cmake_parse_arguments(ARG "ROLE_FOLDERS" "" "LIBS;PRIVATE_LIBS" ${ARGN})
  zolmark_folder_sources(_src _roots "${ARG_ROLE_FOLDERS}")
  if(NOT _src)
    # A folder whose sources have not been written yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${_roots})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${_roots})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# One GoogleTest program per library: every .cpp of tests/<folder>/ (and of its
# role folders with ROLE_FOLDERS).
find_package(GTest REQUIRED)
include(GoogleTest)
function(zolmark_tests name)
  cmake_parse_arguments(ARG "ROLE_FOLDERS" "" "LIBS" ${ARGN})
  zolmark_folder_sources(_src _roots "${ARG_ROLE_FOLDERS}")
  list(FILTER _src EXCLUDE REGEX "\\.c$")
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_include_directories(${name} PRIVATE ${_roots})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zolmark_test_support zolmark_test_environment GTest::gtest GTest::gtest_main)
  if(ZOLMARK_SANITIZE)
    # LeakSanitizer's options name the suppressions of system libraries.
    target_link_libraries(${name} PRIVATE zolmark_lsan_suppressions)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# in name order, so a new folder needs no edit of its parent.
function(zolmark_add_subfolders)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child IN LISTS _children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endfunction()
