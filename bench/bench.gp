# SPDX-License-Identifier: MIT
# Time per call against text size, log-log, from the data bench.php writes
# (bytes, then seconds per call: halvok_fenci, ICU, reference, floor in PHP,
# floor in C++).
#   gnuplot -e "data='plot.dat'; out='bench.png'; dict='jieba, 3.4 MB'" bench/bench.gp
if (!exists("dict")) dict = "jieba"
set terminal pngcairo size 900,640 font ",11" noenhanced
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
set bmargin 7
set xrange [1400:3000000]
set offsets 0, 0, graph 0.05, graph 0.05
plot data using 1:4 with linespoints lw 2 pt 9 ps 1.4 lc rgb "#888888" title "reference segmenter (C++)", \
     data using 1:3 with linespoints lw 2 pt 5 ps 1.2 lc rgb "#1f77b4" title "ICU word breaks (intl, UTF-8)", \
     data using 1:2 with linespoints lw 3 pt 7 ps 1.4 lc rgb "#d62728" title "halvok_fenci", \
     data using 1:5 with lines lw 2 dt 2 lc rgb "#2ca02c" title "floor: read dictionary (PHP)", \
     data using 1:6 with lines lw 3 dt 3 lc rgb "#2ca02c" title "floor: read dictionary (C++)"
