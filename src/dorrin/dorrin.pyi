# lumora.dorrin: the client of the platform's REST interface.
# Documentation texts are exact: the continuation lines of a docstring start in column 0.

import datetime
import hashlib
import json
from lumora.errors import EntityNotFoundError, InternalError, EntityCreateError, EntityDeleteError, \
    EntityReviseError
from lumora.core import _Context, File, _MultipartEncoder, _get_requests_headers, _get_requests_user_agent_header, \
    _get_api_endpoint

# The attribute-access map library may warn while it is bound; those warnings are not shown.
import warnings
with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    from munch import Munch
del warnings

_DEFAULT_PAGINATION_LIMIT = 100
_REQUEST_TIMEOUT = 10
# Appended to the documentation of every public method that takes `privileged`.
_PRIVILEGED_PARAM_DESCRIPTION = """
:param privileged: bypass the user access restrictions managed by the admin of an application.

    .. warning:: Use this option with care: carelessly used, it may leak confidential
       information that a user should not see, for instance by including such data in a
       view. The admin of the application must be aware that the code circumvents
       certain permissions at specific places, and the implementation must be tested
       thoroughly so that no confidential data leaks.

       API calls can only bypass the user restrictions if the key `uses_privileged_api`
       is set to `true` in the manifest of the app, as an additional layer of security
       and awareness.
"""


def _serialize_target(fun, args, kwargs):
    """ Key of a memoised call of an API method.

Unlike the kit's general key function it does not add the path of the function (it serves
only the API client) and it adds the attributes of the API instance under the key
'api_instance'.
"""
    ...


def _memoize(fun):
    """ Memoisation decorator specialised for the methods of :class:`_API`.

It serves that class only, works on results that cannot be serialised, and keeps its cache
in memory only, for the duration of one job.

.. warning:: A call that passes an argument by position and the same call that passes it by
   keyword make two different cache entries, so functions with keyword-only arguments are
   preferred.
"""
    ...


class FileResource:
    """ File resource stored in the file manager.

.. warning:: Do not instantiate this class directly, it is returned in the parameter set
   when using a :class:`lumora.parametrization.FileField` or
   :class:`lumora.parametrization.MultiFileField`.
"""

    def __init__(self, source_id: int, api: '_API' = None): ...

    @property
    def file(self) -> File:
        """ Returns the File object (URL-file) attached to the resource. """
        ...

    @property
    def filename(self) -> str:
        """ Returns the filename of the resource (API call required!). """
        ...


class _FileResource:
    def __init__(self, *, source_id: int, scope: str, entity_id: int, filename: str): ...

    @classmethod
    def _from_json(cls, source_id: int, response_json: dict) -> '_FileResource': ...


class User:
    def __init__(self, *, first_name: str, last_name: str, email: str, job_title: str):
        """ User information.

:param first_name: user's first name
:param last_name: user's last name
:param email: user's email address
:param job_title: user's job title
"""
        self.first_name: str
        self.last_name: str
        self.email: str
        self.job_title: str
        ...

    def __eq__(self, other: object) -> bool: ...

    @property
    def full_name(self) -> str:
        """ User's full name (first name + last name). """
        ...


class EntityType:
    def __init__(self, name: str, id_: int) -> None:
        """
:param name: Entity type name (not label).
:param id_: Unique ID of the entity type.
"""
        self.name: str
        self.id: int
        ...

    @classmethod
    def _from_json(cls, response_json: dict) -> 'EntityType': ...

    def __eq__(self, other: object) -> bool: ...


class _ResolvedEntity:
    """ Entity that has been resolved through a get-request, with or without its params. """

    def __init__(self, api: '_API', name: str, id_: int, entity_type: EntityType, params: Munch = None,
                 summary: Munch = None) -> None: ...

    @property
    def last_saved_params(self) -> Munch: ...

    @property
    def last_saved_summary(self) -> Munch: ...

    @classmethod
    def from_json(cls, api: '_API', response_json: dict) -> '_ResolvedEntity': ...


class EntityRevision:
    """
:param params: Stored params in the entity's revision.
:param created_date: Date(time) of creation of the entity's revision.
"""

    def __init__(self, params: Munch, created_date: datetime.datetime) -> None:
        self.params: Munch
        self.created_date: datetime.datetime
        ...

    @classmethod
    def _from_json(cls, api: '_API', response_json: dict) -> 'EntityRevision': ...


class Entity:
    """
.. warning:: Do not instantiate this class directly, it is created by the API.
"""

    def __init__(self, api: '_API', origin_id: int, operations: list[tuple[str, bool]],
                 resolved: _ResolvedEntity = None) -> None: ...

    @classmethod
    def _from_resolved(cls, resolved: _ResolvedEntity) -> 'Entity': ...

    @property
    def name(self) -> str: ...

    @property
    def entity_type(self) -> EntityType: ...

    @property
    def id(self) -> int: ...

    @property
    def last_saved_params(self) -> Munch:
        """ Get the params of the last saved entity revision. """
        ...

    @property
    def last_saved_summary(self) -> Munch:
        """ Get the summary of the last saved entity revision. """
        ...

    def _resolve(self, include_params: bool) -> _ResolvedEntity: ...

    def parent(self, *, privileged: bool = False) -> 'Entity':
        """ Get the parent of the entity.
"""
        ...
    parent.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    def children(self, *, include_params: bool = True, entity_type_names: list[str] = None,
                 privileged: bool = False) -> 'EntityList':
        """ Get the child entities.

:param include_params: True to include the parameters of the child entities.
:param entity_type_names: Only filters the entities of the defined type(s) (default = None, returns all).
"""
        ...
    children.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    def siblings(self, *, include_params: bool = True, entity_type_names: list[str] = None,
                 privileged: bool = False) -> 'EntityList':
        """ Get the sibling entities.

:param include_params: True to include the parameters of the sibling entities.
:param entity_type_names: Only filters the entities of the defined type(s) (default = None, returns all).
"""
        ...
    siblings.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    def get_file(self) -> File:
        """ Get the file of the entity.

:return: File object (SourceType.URL)
:raises ValueError: if file does not have a file associated with it.
"""
        ...

    def create_child(self, entity_type_name: str, name: str, *, params: dict = None, privileged: bool = False,
                     **kwargs) -> 'Entity':
        """ Create a child entity with given name and type.

.. warning:: It is currently not possible to create a file-type entity

.. warning:: Be aware that changes made using this method might not be reflected in subsequent API calls
   (e.g. API.get_entity_children) within the same job because of internal caching.

:param entity_type_name: type of the entity to be created (type must be a child-type of the parent entity).
:param name: name of the entity to be created.
:param params: params to be stored on the newly created entity.
"""
        ...
    create_child.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    def delete(self, *, privileged: bool = False) -> None:
        """ Delete the entity.

"""
        ...
    delete.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    def set_params(self, params: dict, *, privileged: bool = False) -> 'Entity':
        """ Create a new revision of the entity, storing given params.

.. warning:: Be aware that changes made using this method might not be reflected in subsequent API calls
   (e.g. Entity.last_saved_params) within the same job because of memoization.

:param params: params to be stored on the newly created entity revision.
"""
        ...
    set_params.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    def rename(self, name: str, *, privileged: bool = False) -> 'Entity':
        """ Rename the entity (creates a revision).

.. warning:: Be aware that changes made using this method might not be reflected in subsequent API calls
   (e.g. Entity.name) within the same job because of memoization.

:param name: name of the newly created entity revision.
"""
        ...
    rename.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    def revisions(self) -> list['EntityRevision']:
        """ Get all revisions of the entity. """
        ...


class EntityList:
    """
.. warning:: Do not instantiate this class directly, it is created by the API.

Object which resembles a list of Entity's.

The following list operations are supported:

.. code-block:: python

    # indexing
    children = entity.children()
    children[0]   # first element
    children[-1]  # last element

    # length
    n_children = len(children)

    # for-loop
    for child in children:
        # perform operation on child
"""

    def __init__(self, api: '_API', relation: str, origin: Entity | None, entity_type_names: list[str] | None,
                 include_params: bool, *, privileged: bool = False) -> None: ...

    def __len__(self) -> int: ...

    def __getitem__(self, index: int) -> Entity: ...

    def __iter__(self) -> 'Iterator[Entity]': ...

    def _resolve(self, include_params: bool, limit: int, offset: int) -> tuple[int, list[Entity]]: ...


class _API:
    def __init__(self, token: str, host: str) -> None:
        self.host: str
        ...

    def _entity_query_params(self, *, include_params: bool, privileged: bool,
                             entity_type_names: list[str] = None, limit: int = None, offset: int = None) -> dict: ...

    @staticmethod
    def _privileged_query_params(privileged: bool) -> dict: ...

    def get_current_user(self) -> User:
        """ Get the current user.
"""
        ...

    @_memoize
    def _get_current_user(self) -> User: ...

    def get_entity(self, id_: int, *, privileged: bool = False) -> Entity:
        """ Get the entity with given id.

:param id_: id of the entity.
"""
        ...
    get_entity.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    @_memoize
    def _request_entity(self, *, entity_id: int, include_params: bool, privileged: bool) -> _ResolvedEntity: ...

    def get_entity_parent(self, entity_id: int, *, privileged: bool = False) -> Entity:
        """ Get the parent entity of the entity with given id.

:param entity_id: id of the entity to get the parent from.
"""
        ...
    get_entity_parent.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    @_memoize
    def _request_parent_entity(self, *, entity_id: int, include_params: bool, privileged: bool) -> _ResolvedEntity: ...

    def get_entity_children(self, entity_id: int, *, include_params: bool = True,
                            entity_type_names: list[str] = None, privileged: bool = False) -> EntityList:
        """ Get the child entities of the entity with given id.

:param entity_id: id of the entity to get the children from.
:param include_params: True to include the parameters of the child entities.
:param entity_type_names: Only filters the entities of the defined type(s) (default = None, returns all).
"""
        ...
    get_entity_children.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    def get_entity_siblings(self, entity_id: int, *, include_params: bool = True,
                            entity_type_names: list[str] = None, privileged: bool = False) -> EntityList:
        """ Get the sibling entities of the entity with given id.

:param entity_id: id of the entity to get the siblings from.
:param include_params: True to include the parameters of the sibling entities.
:param entity_type_names: Only filters the entities of the defined type(s) (default = None, returns all).
"""
        ...
    get_entity_siblings.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    @_memoize
    def _request_children_entities(self, *, entity_id: int, entity_type_names: list[str] | None,
                                   include_params: bool, privileged: bool, limit: int, offset: int) -> tuple[int, list[_ResolvedEntity]]: ...

    @_memoize
    def _request_sibling_entities(self, *, entity_id: int, entity_type_names: list[str] | None,
                                  include_params: bool, privileged: bool, limit: int, offset: int) -> tuple[int, list[_ResolvedEntity]]: ...

    def get_root_entities(self, *, include_params: bool = True, entity_type_names: list[str] = None,
                          privileged: bool = False) -> EntityList:
        """ Get the root entities.

:param include_params: True to include the parameters of the root entities.
:param entity_type_names: Only filters the entities of the defined type(s) (default = None, returns all).
"""
        ...
    get_root_entities.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    @_memoize
    def _request_root_entities(self, *, entity_type_names: list[str] | None, include_params: bool,
                               privileged: bool, limit: int, offset: int) -> tuple[int, list[_ResolvedEntity]]: ...

    def get_entity_revisions(self, entity_id: int, *, privileged: bool = False) -> list[EntityRevision]:
        """ Get all revisions of the entity with given id.

:param entity_id: id of the entity to get the revisions from.
"""
        ...
    get_entity_revisions.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    @_memoize
    def _request_entity_revisions(self, *, entity_id: int, privileged: bool) -> list[EntityRevision]: ...

    def create_child_entity(self, parent_entity_id: int, entity_type_name: str, name: str, *,
                            params: dict = None, privileged: bool = False, **kwargs) -> Entity:
        """ Create a child entity with given name and type from parent entity with given id.

.. warning:: It is currently not possible to create a file-type entity

.. warning:: Be aware that changes made using this method might not be reflected in
   subsequent API calls (e.g. API.get_entity_children) within the same job because of
   memoization.

:param parent_entity_id: id of the parent entity to create the child from.
:param entity_type_name: type of the entity to be created (type must be a child-type of the parent entity).
:param name: name of the entity to be created.
:param params: params to be stored on the newly created entity.
"""
        ...
    create_child_entity.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    def delete_entity(self, entity_id: int, *, privileged: bool = False) -> None:
        """ Delete the entity with given id.

:param entity_id: id of the entity to be deleted.
"""
        ...
    delete_entity.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    def set_entity_params(self, entity_id: int, params: dict, *, privileged: bool = False) -> Entity:
        """ Create a new revision of the entity with given id, storing given params.

.. warning:: Be aware that changes made using this method might not be reflected in
   subsequent API calls (e.g. Entity.last_saved_params) within the same job because of
   memoization.

:param entity_id: id of the entity to create a revision for.
:param params: params to be stored on the newly created entity revision.
"""
        ...
    set_entity_params.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    def rename_entity(self, entity_id: int, name: str, *, privileged: bool = False) -> Entity:
        """ Rename the entity with given id (creates a revision).

.. warning:: Be aware that changes made using this method might not be reflected in
   subsequent API calls (e.g. Entity.name) within the same job because of memoization.

:param entity_id: id of the entity to rename.
:param name: name of the newly created entity revision.
"""
        ...
    rename_entity.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    def get_entities_by_type(self, entity_type_name: str, *, include_params: bool = True,
                             privileged: bool = False) -> EntityList:
        """ Get all entities of the given type.

:param entity_type_name: entity type to get all entities for.
"""
        ...
    get_entities_by_type.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    @_memoize
    def _request_entity_types(self) -> list[EntityType]: ...

    def _request_entity_type_id(self, entity_type_name: str) -> int: ...

    @_memoize
    def _request_entities_by_type(self, *, entity_type_id: int, include_params: bool, privileged: bool,
                                  limit: int, offset: int) -> tuple[int, list[_ResolvedEntity]]: ...

    def get_entity_file(self, entity_id: int, *, privileged: bool = False) -> File:
        """ Get the file of the entity with given id.

:param entity_id: id of the entity.
"""
        ...
    get_entity_file.__doc__ += (_PRIVILEGED_PARAM_DESCRIPTION + "\n\n:return: File object (SourceType.URL)\n"
                                ":raises ValueError: if file does not have a file associated with it.\n")

    @_memoize
    def _get_file_resource(self, *, source_id: int) -> _FileResource: ...

    def _get_file_by_source_id(self, *, source_id: int) -> File:
        """ Retrieve the File by its source id. No request required. """
        ...

    def generate_upload_url(self, entity_type_name: str, *, privileged: bool = False) -> dict:
        """ Generate a URL to enable the uploading of a file along with the creation of
a child entity.

.. warning:: This method exists so that app code does not need to hard-code backend
   endpoints; any other use is highly discouraged.

:param entity_type_name: type of the child entity to be created.
"""
        ...
    generate_upload_url.__doc__ += _PRIVILEGED_PARAM_DESCRIPTION + "\n"

    def _generate_temporary_file_urls(self, file_name: str = '', view_type: str = None) -> tuple[str, dict, str]:
        """ Generate temporary upload and download url required for file upload.

:param file_name: name, extension included, under which the user downloads the file.
:param view_type: how the stored file is served; e.g. 'web' serves it with Content-Type
    'text/html'. None sends no view type.
:return: A tuple with (temporary) upload-url, upload-data and download-url
"""
        ...

    def _upload_temporary_file(self, file, file_name: str = '', view_type: str = None) -> str:
        """ The file is uploaded using a temporary upload link and a temporary download url is returned.

:param file: readable binary stream of the content.
:param file_name: name, extension included, under which the user downloads the file.
:param view_type: how the stored file is served; e.g. 'web' serves it with Content-Type
    'text/html'. None sends no view type.
:return: the temporary download url
"""
        ...


class API(_API):
    """ Starting point of making an API call to, for example, retrieve properties of a parent
entity or child entity.

.. warning:: The permissions of the user (group) apply to every call made through this
   class: a user that only has 'read-navigate' or 'read-basic' permission cannot read
   parameters ('read-all') through it.
"""

    def __init__(self) -> None:
        """.. automethod:: get_entity
.. automethod:: get_entities_by_type
.. automethod:: get_root_entities
.. automethod:: get_entity_parent
.. automethod:: get_entity_children
.. automethod:: get_entity_siblings
.. automethod:: get_entity_revisions
.. automethod:: get_entity_file
.. automethod:: get_current_user
.. automethod:: create_child_entity
.. automethod:: delete_entity
.. automethod:: rename_entity
.. automethod:: set_entity_params
"""
        ...
