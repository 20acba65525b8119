object A: TA
  S = 'x'#13 + ''
  L = (
    1
    2.5)
  C = <
    item
      V = [a, b]
    end>
  B = {
    00FF}
end
