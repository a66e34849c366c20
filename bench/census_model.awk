# The expected number of word squares of a list, from its letters' frequency at each position
# of a word (every word of the order taken as independent of the others):
#   symmetric squares of order n:  E = W^n   * prod over cells i<j  of P(i, j)
#   double squares of order n:     E = W^2n  * prod over all cells (i, j) of P(i, j) / 2
# where W is the number of words of n letters and P(i, j) the chance that a random word's
# letter at position i equals another random word's letter at position j. The double figure is
# halved because a census gives each square once, as it or its transpose.
#   awk -v n=ORDER -v shape=symmetric|double -f bench/census_model.awk LIST
# LIST: normalised words, one a line. Prints W and E.
length($0) == n {
  w++
  for (i = 1; i <= n; i++) f[i, substr($0, i, 1)]++
}
END {
  if (w == 0) { print 0, 0; exit }
  letters = "abcdefghijklmnopqrstuvwxyz"
  log_e = (shape == "double" ? 2 : 1) * n * log(w)
  for (i = 1; i <= n; i++) {
    for (j = (shape == "double" ? 1 : i + 1); j <= n; j++) {
      p = 0
      for (k = 1; k <= 26; k++) {
        c = substr(letters, k, 1)
        p += (f[i, c] / w) * (f[j, c] / w)
      }
      if (p == 0) { print w, 0; exit }
      log_e += log(p)
    }
  }
  if (shape == "double") log_e -= log(2)
  printf "%d %.6g\n", w, exp(log_e)
}
