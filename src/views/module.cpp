// lumora.views: data items, summaries, map content and labels, view results and decorators.
//
// The interface is declared in views.pyi; each class group's bodies are in the file named
// after it.
#include "views/views.hpp"

namespace {

namespace views = lumora::views;
namespace rt = lumora::rt;

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.float_args = true, .str_args = true, .dict_args = true});
  views::data_bodies(m);
  views::map_bodies(m);
  views::label_bodies(m);
  views::summary_bodies(m);
  // The results and the view decorators are not built yet.
  m.not_implemented({"_SubResult._serialize",
                     "_SubResult._validate",
                     "_ViewResult.__init__",
                     "_ViewResult._view_type_name",
                     "_ViewResult._sub_results",
                     "_ViewResult._validate",
                     "_ViewResult._serialize",
                     "_DataSubResult.__init__",
                     "_DataSubResult._serialize",
                     "_DataSubResult._get_maximum_data_depth",
                     "_DataSubResult._validate",
                     "_GeometrySubResult.__init__",
                     "_GeometrySubResult._serialize",
                     "_ImageSubResult.__init__",
                     "_ImageSubResult._serialize",
                     "_ImageSubResult._validate_type",
                     "_GeoJSONSubResult.__init__",
                     "_GeoJSONSubResult._serialize",
                     "_WebSubResult.__init__",
                     "_WebSubResult._serialize",
                     "_PlotlySubResult.__init__",
                     "_PlotlySubResult._serialize",
                     "_PDFSubResult.__init__",
                     "_PDFSubResult._serialize",
                     "GeometryResult.__init__",
                     "GeometryResult._sub_results",
                     "GeometryAndDataResult.__init__",
                     "GeometryAndDataResult._sub_results",
                     "DataResult.__init__",
                     "DataResult._sub_results",
                     "_ImageResult.__init__",
                     "_ImageResult._sub_results",
                     "_ImageAndDataResult.__init__",
                     "_ImageAndDataResult._sub_results",
                     "PNGResult.__init__",
                     "PNGResult.from_path",
                     "PNGResult.image",
                     "PNGResult.image.setter",
                     "PNGAndDataResult.__init__",
                     "PNGAndDataResult.image",
                     "PNGAndDataResult.image.setter",
                     "JPGResult.__init__",
                     "JPGResult.from_path",
                     "JPGResult.image",
                     "JPGResult.image.setter",
                     "JPGAndDataResult.__init__",
                     "JPGAndDataResult.image",
                     "JPGAndDataResult.image.setter",
                     "SVGResult.__init__",
                     "SVGResult.from_path",
                     "SVGResult.image",
                     "SVGResult.image.setter",
                     "SVGAndDataResult.__init__",
                     "SVGAndDataResult.image",
                     "SVGAndDataResult.image.setter",
                     "GeoJSONResult.__init__",
                     "GeoJSONResult.geojson",
                     "GeoJSONResult.geojson.setter",
                     "GeoJSONResult._sub_results",
                     "GeoJSONAndDataResult.__init__",
                     "GeoJSONAndDataResult.geojson",
                     "GeoJSONAndDataResult.geojson.setter",
                     "GeoJSONAndDataResult._sub_results",
                     "MapResult.__init__",
                     "MapResult.features",
                     "MapResult.features.setter",
                     "MapResult.geojson",
                     "MapResult.geojson.setter",
                     "MapResult._features_to_geojson",
                     "MapAndDataResult.__init__",
                     "MapAndDataResult.features",
                     "MapAndDataResult.features.setter",
                     "MapAndDataResult.geojson",
                     "MapAndDataResult.geojson.setter",
                     "WebResult.__init__",
                     "WebResult.from_path",
                     "WebResult._sub_results",
                     "WebAndDataResult.__init__",
                     "WebAndDataResult._sub_results",
                     "PlotlyResult.__init__",
                     "PlotlyResult._sub_results",
                     "PlotlyAndDataResult.__init__",
                     "PlotlyAndDataResult._sub_results",
                     "PDFResult.__init__",
                     "PDFResult.from_path",
                     "PDFResult._sub_results",
                     "View.__init__",
                     "View.__call__",
                     "View.result_type",
                     "View._wrapper",
                     "View._serialize",
                     "GeometryView.__init__",
                     "GeometryAndDataView.__init__",
                     "InteractionEvent.__init__",
                     "InteractionEvent._from_dict"});
  m.after(views::take_state);
}

}  // namespace

LUMORA_MODULE(views, "lumora.views", load)
