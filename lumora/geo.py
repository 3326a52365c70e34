"""Geographic and geotechnical data of the platform.

``GEFData`` holds a cone penetration test read from a GEF file. It is built from a map of the
test's values; each key becomes an attribute of the same name, and a value the file did not
hold is simply absent. The kit reads ``name``, ``elevation`` (levels in mm), ``qc`` (MPa) and,
when present, ``fs``, ``Rf``, ``ground_level_wrt_reference`` (mm), ``project_name``,
``project_id``, ``client``, ``x_y_coordinates``, ``excavation_depth``, ``gef_version_number``
and ``gef_file_date`` ("YYYY-MM-DD").
"""

__all__ = ["GEFData"]


class GEFData:
    """A cone penetration test read from a GEF file."""

    def __init__(self, map):
        for key, value in dict(map).items():
            setattr(self, key, value)
