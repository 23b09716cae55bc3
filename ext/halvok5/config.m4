dnl SPDX-License-Identifier: MIT
dnl The halvok5 module, C++17. Out of the PHP tree: phpize && ./configure && make.

PHP_ARG_ENABLE([halvok5],
  [whether to enable the halvok5 word segmentation module],
  [AS_HELP_STRING([--disable-halvok5], [Disable the halvok5 module])],
  [yes])

if test "$PHP_HALVOK5" != "no"; then
  dnl Every source of the module; keep in step with config.w32.
  HALVOK5_SOURCES="halvok5.cpp budget.cpp cached_cut.cpp cached_segmenter.cpp cut_call.cpp cutter.cpp dict_cache.cpp dictionary.cpp dictionary_tables.cpp found_list.cpp gbk_table.cpp item_list.cpp seeded_hash.cpp seg_section.cpp segmenter.cpp text_codec.cpp word_index.cpp word_lists.cpp word_table.cpp"

  PHP_REQUIRE_CXX()
  PHP_CXX_COMPILE_STDCXX([17], [mandatory], [HALVOK5_STDCXX])
  dnl Hidden visibility: of our own code only get_module is exported.
  PHP_NEW_EXTENSION([halvok5], [$HALVOK5_SOURCES], [$ext_shared], [],
                    [$HALVOK5_STDCXX -fvisibility=hidden -fvisibility-inlines-hidden], [cxx])

  dnl The C++ headers mark std:: template code visible, and its instances in
  dnl the module would be exported too; a version script hides them where the
  dnl linker takes one.
  halvok5_exports="$abs_builddir/$ext_builddir/halvok5.exports"
  echo "{ global: get_module; local: *; };" > "$halvok5_exports"
  AC_CACHE_CHECK([whether the linker takes a version script], [halvok5_cv_version_script], [
    halvok5_save_LDFLAGS=$LDFLAGS
    LDFLAGS="$LDFLAGS -Wl,--version-script=$halvok5_exports"
    AC_LINK_IFELSE([AC_LANG_PROGRAM([], [])],
      [halvok5_cv_version_script=yes], [halvok5_cv_version_script=no])
    LDFLAGS=$halvok5_save_LDFLAGS
  ])
  if test "$halvok5_cv_version_script" = "yes"; then
    HALVOK5_SHARED_LIBADD="$HALVOK5_SHARED_LIBADD -Wl,--version-script=$halvok5_exports"
  fi
  PHP_SUBST([HALVOK5_SHARED_LIBADD])
fi
