# SPDX-License-Identifier: MIT
# Time per call against text size, log-log, from the data bench.php writes
# (bytes, then seconds per call: halvok_fenci, ICU, reference, floor in PHP,
# floor in C++, halvok_fenci with the cache, halvok_cut, halvok_cut with the
# cache, friso, jieba-rs, python3-jieba). cols lists the columns to draw (those
# measured: bench.php writes them to DATA.cols); all of them by default.
#   gnuplot -e "data='plot.dat'; out='bench.png'; dict='jieba, 3.4 MB'; cols='2 3 4'" bench/bench.gp
if (!exists("dict")) dict = "jieba"
if (!exists("cols")) cols = "2 3 4 5 6 7 8 9 10 11 12"
array name[12]
array color[12]
array width[12]
array point[12]
array dash[12]
name[2] = "halvok_fenci";              color[2] = "#d62728";  width[2] = 3; point[2] = 7;  dash[2] = 1
name[3] = "ICU word breaks (intl, UTF-8)"; color[3] = "#1f77b4"; width[3] = 2; point[3] = 5; dash[3] = 1
name[4] = "reference segmenter (C++)"; color[4] = "#888888";  width[4] = 2; point[4] = 9;  dash[4] = 1
name[5] = "floor: read dictionary (PHP)"; color[5] = "#2ca02c"; width[5] = 2; point[5] = 0; dash[5] = 2
name[6] = "floor: read dictionary (C++)"; color[6] = "#2ca02c"; width[6] = 3; point[6] = 0; dash[6] = 3
name[7] = "halvok_fenci, cache";       color[7] = "#d62728";  width[7] = 2; point[7] = 6;  dash[7] = 2
name[8] = "halvok_cut (UTF-8)";        color[8] = "#9467bd";  width[8] = 3; point[8] = 13; dash[8] = 1
name[9] = "halvok_cut, cache";         color[9] = "#9467bd";  width[9] = 2; point[9] = 12; dash[9] = 2
name[10] = "friso, dictionary words (GBK)"; color[10] = "#ff7f0e"; width[10] = 2; point[10] = 11; dash[10] = 1
name[11] = "jieba-rs (no HMM)";        color[11] = "#17becf"; width[11] = 2; point[11] = 3;  dash[11] = 1
name[12] = "python3-jieba (no HMM)";   color[12] = "#8c564b"; width[12] = 2; point[12] = 1;  dash[12] = 1
set terminal pngcairo size 960,720 font ",11" noenhanced
set output out
set logscale xy
set datafile missing "NaN"
set title sprintf("halvok5: time per call against text size (dictionary: %s)", dict)
set xlabel "text size (GBK bytes)"
set ylabel "time per call (seconds, log scale)"
set format y "%.0e"
set xtics ("2 KB" 2048, "20 KB" 20480, "200 KB" 204800, "2 MB" 2097152)
set grid xtics ytics
set key below horizontal maxcols 3 box
set bmargin 9
set xrange [1400:3000000]
set offsets 0, 0, graph 0.05, graph 0.05
plot for [c in cols] data using 1:(column(int(c))) \
     with linespoints lw width[int(c)] pt point[int(c)] ps (point[int(c)] ? 1.3 : 0) \
     dt dash[int(c)] lc rgb color[int(c)] title name[int(c)]
