# LV2DIR, the directory that holds bundles. By default it is relative to the
# install prefix, so that --prefix and DESTDIR both work: lib/lv2, as Debian
# and lilv's default search path have it, or the lv2dir that newer LV2
# releases' pkg-config file gives (lib64/lv2 on Fedora-like systems).
if(NOT DEFINED CACHE{LV2DIR})
  set(default_lv2dir lib/lv2)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_get_variable(pc_lv2dir lv2 lv2dir)
    pkg_get_variable(pc_prefix lv2 prefix)
    string(LENGTH "${pc_prefix}/" prefix_length)
    string(FIND "${pc_lv2dir}" "${pc_prefix}/" at)
    if(pc_prefix AND at EQUAL 0)
      string(SUBSTRING "${pc_lv2dir}" ${prefix_length} -1 default_lv2dir)
    endif()
  endif()
  set(LV2DIR ${default_lv2dir} CACHE STRING
      "Directory that holds LV2 bundles, relative to the install prefix or absolute")
endif()
