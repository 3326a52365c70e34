"""Polyline combination in plain Python, step by step, for the benchmarks: the overlap search
compares every segment with every segment through the module's Line, and the cuts walk the points
as the split does. It uses the kit's Point, Line and line functions, as such code would.
"""
from lumora.geometry import Line, Point, Polyline, _current_next, point_is_on_bounded_line


def find_overlaps(self, other):
    result, run = [], []

    def close_run():
        result.append(Polyline([run[0][0]] + [end for _, end in run]))
        run.clear()

    for own_start, own_end in _current_next(self.points):
        pieces = []
        try:
            own = Line(own_start, own_end)
        except ValueError:
            continue
        for other_start, other_end in _current_next(other.points):
            try:
                segment = Line(other_start, other_end)
            except ValueError:
                continue
            overlap = own.find_overlap(segment)
            if overlap is None:
                continue
            if isinstance(overlap, Point):
                pieces.append((overlap, overlap))
            elif isinstance(overlap, Line):
                pieces.append((overlap.start_point, overlap.end_point))
            else:
                raise NotImplementedError
        if not pieces:
            continue
        pieces.sort(key=lambda piece: own_start.vector_to(piece[1]).squared_magnitude)
        if run and pieces[0][0] != run[-1][1]:
            close_run()
        run.extend(pieces)
    if run:
        close_run()
    return result


def point_is_on_polyline(self, point):
    return any(point_is_on_bounded_line(point, line) for line in self.lines)


def split(self, point):
    if not point_is_on_polyline(self, point):
        raise ValueError(f"Trying to split a polyline on point {point} that is not on the polyline {self.points}")
    before, after, found = [], [], False
    for i, (start, end) in enumerate(_current_next(self.points)):
        if i == 0:
            before.append(start)
        try:
            on = point_is_on_bounded_line(point, Line(start, end))
        except ValueError:
            on = start == point
        if on:
            if point == start and point == end:
                continue
            if point != end and point != start:
                before.append(point)
                after.append(point)
                found = True
            elif point == start:
                after.append(point)
                found = True
        (after if found else before).append(end)
    return Polyline(before), Polyline(after)


def concatenate(first, second):
    if first.points and second.points and first.end_point != second.start_point:
        raise ValueError("Polylines can only be concatenated if the endpoint of the first line coincides "
                         "with the start point of the second")
    if first.points:
        return Polyline(first.points + second.points[1:])
    return Polyline(second.points)


def combine_with(self, other):
    overlaps = find_overlaps(self, other)
    if len(overlaps) != 1:
        if not self.points or not other.points or self.end_point == other.start_point:
            return concatenate(self, other)
        if self.end_point == other.end_point:
            return concatenate(self, other.get_reversed_polyline())
        if self.start_point == other.end_point:
            return concatenate(other, self)
        if self.start_point == other.start_point:
            return concatenate(other.get_reversed_polyline(), self)
        raise ValueError("Only polylines with exactly one overlapping region can be combined, "
                         f"{len(overlaps)} were found.")
    overlap = overlaps[0]
    branch = "The overlapping region of two combined polylines must lie at either end of those polylines"
    combined = Polyline([])
    if overlap.end_point == self.end_point and overlap.start_point != self.start_point:
        combined = concatenate(combined, split(self, overlap.start_point)[0])
        combined = concatenate(combined, overlap)
        if overlap.start_point == other.start_point:
            combined = concatenate(combined, split(other, overlap.end_point)[1])
        elif overlap.start_point == other.end_point:
            combined = concatenate(combined, split(other.get_reversed_polyline(), overlap.end_point)[1])
        else:
            raise ValueError(branch)
    elif overlap.start_point == self.start_point and overlap.end_point != self.end_point:
        if overlap.end_point == other.end_point:
            combined = concatenate(combined, split(other, overlap.start_point)[0])
        elif overlap.end_point == other.start_point:
            combined = concatenate(combined, split(other.get_reversed_polyline(), overlap.start_point)[0])
        else:
            raise ValueError(branch)
        combined = concatenate(combined, overlap)
        combined = concatenate(combined, split(self, overlap.end_point)[1])
    elif ((overlap.start_point == other.start_point and overlap.end_point == other.end_point)
          or (overlap.start_point == other.end_point and overlap.end_point == other.start_point)):
        combined = around(combined, self, overlap)
    elif overlap.start_point == self.start_point and overlap.end_point == self.end_point:
        base = other
        if not find_overlaps(other, overlap)[0].is_equal_to(overlap):
            base = other.get_reversed_polyline()
        combined = around(combined, base, overlap)
    return combined


def around(combined, base, overlap):
    """combined, then base up to the overlap, the overlap and base after it."""
    combined = concatenate(combined, split(base, overlap.start_point)[0])
    combined = concatenate(combined, overlap)
    return concatenate(combined, split(base, overlap.end_point)[1])
