# SPDX-License-Identifier: MIT
# Time per call against text size, log-log, from the data bench.php writes
# (bytes, then seconds per call: halvok_fenci, ICU, reference, floor).
#   gnuplot -e "data='plot.dat'; out='bench.png'" bench/bench.gp
set terminal pngcairo size 900,600 font ",11"
set output out
set logscale xy
set datafile missing "NaN"
set title "Time per call against text size (jieba dictionary, 3.4 MB)"
set xlabel "text size (GBK bytes)"
set ylabel "time per call (seconds)"
set format y "10^{%T}"
set xtics ("2 KB" 2048, "20 KB" 20480, "200 KB" 204800, "2 MB" 2097152)
set grid xtics ytics mytics
set key top left box opaque
set xrange [1400:3000000]
plot data using 1:4 with linespoints lw 2 pt 9 ps 1.4 lc rgb "#999999" title "reference (C++)", \
     data using 1:3 with linespoints lw 2 pt 5 ps 1.2 lc rgb "#1f77b4" title "ICU word breaks (PHP intl, UTF-8)", \
     data using 1:2 with linespoints lw 3 pt 7 ps 1.4 lc rgb "#d62728" title "halvok_fenci (PHP module)", \
     data using 1:5 with lines lw 2 dt 2 lc rgb "#2ca02c" title "floor: read the whole dictionary"
